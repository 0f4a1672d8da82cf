// Where the tests find the sources and the build, and where they put what they produce.
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const PAGE_SRC = path.join(ROOT, "src/assets/page");
export const ASSETS = path.join(ROOT, "src/assets");
export const BUILD = process.env.RGW_BUILD_DIR || path.join(ROOT, "build/host");
export const SHOTS = path.join(BUILD, "page-shots");
export const EXE = path.join(BUILD, "rigwarden");
