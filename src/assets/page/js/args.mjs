// The arguments each command is sent with, taken from the page state.
import { currentAudioGame, currentMix, packMix, profileFields, chosenDevice } from "./audio.mjs";

export function commandArgs(cmd, S) {
  const form = S.form || {};
  switch (cmd) {
    case "gameTune":
    case "preQueue":
      return { key: S.pendingGame || "cod" };
    case "vaultBackup":
    case "vaultRestore":
    case "vaultTakeBack":
      return { key: S.vaultGame || "mc" };
    case "importTune":
      return { key: (form.tuneCode || "").trim() };
    case "setAudio":
      return { key: chosenDevice(S, false), user: chosenDevice(S, true) };
    case "addGame":
      return { key: (form.addName || "").trim(), user: (form.addFolder || "").trim(), pass: "" };
    case "audioPreset": {
      const mix = currentMix(S);
      return { key: currentAudioGame(S) || "cod", user: mix.style || "steps" };
    }
    case "audioCustom":
      return { key: packMix(currentMix(S)) };
    case "audioSave": {
      const mix = currentMix(S);
      return { key: (form.profName || "").trim() || "Untitled", user: profileFields(mix.game, mix.style, S.audioFx) };
    }
    case "audioImport":
      return { key: (form.shareCode || "").trim() };
    case "doUpdate":
      return { key: S.updateUrl || "" };
    default:
      return {};
  }
}
