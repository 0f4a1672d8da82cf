/*
 * Follows an update from its signed texts to the hidden start of the swap script. The first tests
 * feed tables to the functions that read signatures, hashes, versions, addresses and feeds. The
 * later ones run the updater on a simulated PC: a test sets the machine's fields, serves files for
 * the download host, makes the offer and runs it, then judges the result by the last notice in the
 * log, the requests in the journal and the files left on disk. Tests that need real signatures are
 * skipped when minisign is not installed.
 */
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "systools/systools_support.hpp"
#include "update/minisign.hpp"
#include "update_support.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

// Turns two hex digits into one byte, so "af82" gives the bytes AF 82. An empty text gives an
// empty string, which the first vector needs for its message, and an odd last digit is ignored.
// std::stoi throws when a pair does not begin with a hex digit.
std::string unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

TEST(UpdateSignature, Ed25519PublishedVectorsVerifyAndAFlippedBitDoesNot) {
    // RFC 8032, section 7.1, tests 1 to 3.
    struct Vector {
        const char *key, *message, *signature;
    };
    const Vector vectors[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bb"
         "e2"
         "4655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302"
         "ae"
         "eb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed"
         "28"
         "dc027beceea1ec40a"},
    };
    for (const auto& v : vectors) {
        const std::string key = unhex(v.key), message = unhex(v.message);
        std::string sig = unhex(v.signature);
        // ed25519Verify gets the signature and the key as bare pointers without a length, so the
        // hex must decode to the full 64 and 32 bytes. The pointers stay valid because both
        // strings are named locals that outlive the call.
        auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
        EXPECT_TRUE(minisign::ed25519Verify(bytes(sig), message, bytes(key))) << v.key;
        // Flips the lowest bit of the sixth byte. In the first vector that byte is 60 and becomes
        // 61; one changed bit must be enough for the check to fail.
        sig[5] = static_cast<char>(sig[5] ^ 1);
        EXPECT_FALSE(minisign::ed25519Verify(bytes(sig), message, bytes(key))) << v.key;
    }
}

// Two independent key pairs on one simulated PC. pc is declared first because members are built in
// order of declaration and both keys take their folder from it. Each key has a folder of its own
// because ReleaseKey uses fixed file names, so a shared folder would mix up the two pairs.
class MinisignFormat : public ::testing::Test {
protected:
    TestPc pc;
    ReleaseKey key{pc.dir() / "keys" / "release"};
    ReleaseKey other{pc.dir() / "keys" / "other"};
};

TEST_F(MinisignFormat, OnlyTheKeysOwnSignatureOverTheSameBytesIsValid) {
    RGW_NEED_MINISIGN(key);
    const std::string data = fakeExe(1000);
    const auto pub = minisign::parsePublicKey(key.publicKey());
    const auto otherPub = minisign::parsePublicKey(other.publicKey());
    ASSERT_TRUE(pub && otherPub);
    // Only the first key is trusted here. Signatures by the other one must give UnknownKey until
    // it is added to the list further down.
    const std::vector<minisign::PublicKey> keys = {*pub};
    // Both of minisign's forms: prehashed (its default) and the legacy one.
    EXPECT_EQ(minisign::verify(data, key.sign(data), keys), minisign::Result::Valid);
    // The third argument of sign selects the legacy form, which signs the data itself rather than
    // its hash. The same parsed key has to serve for both.
    EXPECT_EQ(minisign::verify(data, key.sign(data, true), keys), minisign::Result::Valid);
    // The signed trusted comment comes back with a valid signature only.
    std::string comment = "unchanged";
    EXPECT_EQ(minisign::verify(data, key.sign(data, false, "1.16.270101.0900"), keys, &comment),
              minisign::Result::Valid);
    EXPECT_EQ(comment, "1.16.270101.0900");
    // Reset so that the next check can tell an untouched comment from one written by the failed
    // call. A caller may therefore read the comment only after Valid.
    comment = "unchanged";
    EXPECT_EQ(minisign::verify(data, other.sign(data, false, "1.16"), keys, &comment), minisign::Result::UnknownKey);
    EXPECT_EQ(comment, "unchanged");
    // The public key file as minisign writes it, comment line included.
    EXPECT_TRUE(minisign::parsePublicKey(slurp(pc.dir() / "keys" / "release" / "key.pub")));

    const std::string byOther = other.sign(data);
    EXPECT_EQ(minisign::verify(data, byOther, keys), minisign::Result::UnknownKey);
    // With several trusted keys, it is enough that one of them made the signature, and it need not
    // be the first in the list.
    EXPECT_EQ(minisign::verify(data, byOther, {*pub, *otherPub}), minisign::Result::Valid);
    // Another key's signature presented under this key's id.
    minisign::PublicKey sameId = *otherPub;
    // The id only selects which key to try; the signature must then hold under that key's bytes.
    // With the id matching and the key bytes different, the result is BadSignature and not
    // UnknownKey.
    sameId.keyId = pub->keyId;
    EXPECT_EQ(minisign::verify(data, key.sign(data), {sameId}), minisign::Result::BadSignature);

    std::string changed = data;
    // Byte 500 is filler 'x', as fakeExe sets only the first two bytes, so this really changes the
    // data while its length stays the same.
    changed[500] = 'y';
    EXPECT_EQ(minisign::verify(changed, key.sign(data), keys), minisign::Result::BadSignature);
    // The trusted comment is signed too.
    std::string sig = key.sign(data);
    // "rigwarden test" is the comment sign uses by default and is 14 characters long. The
    // replacement has the same length and leaves the signature over the data intact, so only the
    // second signature, which covers the comment, can catch it.
    sig.replace(sig.find("rigwarden test"), 14, "rigwarden TEST");
    EXPECT_EQ(minisign::verify(data, sig, keys), minisign::Result::BadSignature);
    // Text that can't be read as a signature file is told apart from a signature that doesn't
    // hold: an empty text, a line that is not base64, a real signature cut off after 60 characters
    // and one overlong line all give Malformed.
    for (const std::string& bad : {std::string(), std::string("untrusted comment: x\nnot base64\n"),
                                   key.sign(data).substr(0, 60), std::string(5000, 'A')})
        EXPECT_EQ(minisign::verify(data, bad, keys), minisign::Result::Malformed) << bad;
}

// A key must be the whole of its text. A bare prefix, characters after the key or a further line
// below it make parsePublicKey return nothing, rather than a key picked out of the input.
TEST(UpdateText, PublicKeysOfOtherShapesAreRefused) {
    EXPECT_TRUE(minisign::parsePublicKey(kReleasePublicKey));
    for (const char* bad : {"", "RWT", "RWTbI6IV9ZuXoPHPytjgM5Ss6EpALekO6DazPZar3QRk/VvPk/n8C2Ep=extra",
                            "untrusted comment: a\nRWTbI6IV9ZuXoPHPytjgM5Ss6EpALekO6DazPZar3QRk/VvPk/n8C2Ep\nRWT",
                            // 42 bytes that do not start with "Ed"
                            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})
        EXPECT_FALSE(minisign::parsePublicKey(bad)) << bad;
}

TEST(UpdateText, TheCompanionHashIsOneWholeToken) {
    const std::string h = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    std::string upper = h;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold. The upper-case copy checks that the result always comes back in
    // lower case.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // 64 hex letters scattered through an error page.
    std::string page = "<html><body>Error 404: ";
    for (char c : h) page.append(1, c).append(" zz ");
    page += "</body></html>";
    struct Case {
        std::string text, hash;
    };
    // A hash counts when it is the first word of a single line or the whole string value of
    // "sha256" or "hash" in a JSON object. Two lines are refused because nothing says which one
    // belongs to the build. A "sha256" that is not a string is refused too, even with a good
    // "hash" beside it.
    const Case cases[] = {
        {h, h},
        {h + "\n", h},
        {h + "  rigwarden.exe\n", h},
        {h + " *rigwarden.exe\r\n", h},
        {"{\"sha256\": \"" + upper + "\"}", h},
        {"{\"file\": \"rigwarden.exe\", \"hash\": \"" + h + "\"}", h},
        {page, ""},
        {h + "\n" + h + "  other.exe\n", ""},   // a list of several files
        {h.substr(1), ""},                      // 63 digits
        {h + "0", ""},                          // 65 digits
        {"sha256:" + h, ""},                    // not a token of its own
        {"{\"sha256\": \"" + h + " x\"}", ""},  // more than the hash in the value
        {"{\"sha256\": 5, \"hash\": \"" + h + "\"}", ""},
        {"{\"version\": \"2.0\"}", ""},
        {std::string(64, 'g'), ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normaliseHash(c.text), c.hash) << c.text;
}

TEST(UpdateText, VersionsCompareNumberByNumber) {
    struct Case {
        const char *offered, *current;
        bool newer;
    };
    // A missing part counts as 0, so 1.15.0 equals 1.15, while a fifth part of 1 makes a version
    // later than the same four parts alone. 1.9 is older than 1.15 because 9 is less than 15. If
    // either side is not purely dotted numbers the answer is false, so an unreadable version never
    // leads to an update.
    const Case cases[] = {
        {"1.15.261215.0000", "1.15.261214.2359", true},
        {"1.16", "1.15.261214.2359", true},
        {"1.15.261214.2359", "1.15.261214.2359", false},
        {"1.9", "1.15", false},  // not text order
        {"1.10", "1.9", true},
        {"1.15.261214.2359.1", "1.15.261214.2359", true},
        {"1.15.0", "1.15", false},
        {"2.0-beta", "1.0", false},
        {"", "1.0", false},
        {"1..2", "1.0", false},
        {"1.0", "x", false},
        {"1.1234567890", "1.0", false},  // a number too long to be one
    };
    for (const auto& c : cases) EXPECT_EQ(isNewerVersion(c.offered, c.current), c.newer) << c.offered;
}

TEST(UpdateText, AddressesMustBePlainHttps) {
    struct Case {
        const char* url;
        const char *host, *path;  // null: refused
    };
    // An address without a path gets "/", so a request can be made from it. The refused ones show
    // the limits: another scheme, a scheme in capitals, a user name, a port, a blank and an empty
    // host.
    const Case cases[] = {
        {"https://rigwarden.gg/r/rigwarden.exe", "rigwarden.gg", "/r/rigwarden.exe"},
        {"https://rigwarden.gg", "rigwarden.gg", "/"},
        {"http://rigwarden.gg/r.exe", nullptr, nullptr},
        {"HTTPS://rigwarden.gg/r.exe", nullptr, nullptr},
        {"https://user@evil.example/r.exe", nullptr, nullptr},
        {"https://rigwarden.gg:8443/r.exe", nullptr, nullptr},
        {"https://rigwarden.gg/a b.exe", nullptr, nullptr},
        {"https:///r.exe", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto a = parseHttpsAddress(c.url);
        // This has to be ASSERT. If a refused address were accepted, the checks below would
        // compare a std::string with a null pointer, which is undefined; stopping here prevents
        // that.
        ASSERT_EQ(a.has_value(), c.host != nullptr) << c.url;
        if (a) {
            EXPECT_EQ(a->host, c.host);
            EXPECT_EQ(a->path, c.path);
        }
    }
}

TEST(UpdateText, TheSwapScriptIsAsciiAndTakesEveryPathFromItsEnvironment) {
    const std::string sys = "C:\\Windows\\System32";
    // The script polls for the old process, about one second per ping, and gives up on the 60th
    // round, deleting the new build. Otherwise it moves the program to .old, the new build into
    // place and starts it; a failure on the way moves .old back and starts the old program. find
    // decides whether the process is alive, because tasklist reports success even when nothing
    // matches. The last line leaves the batch context first, so that the script can delete the
    // folder it runs from.
    const std::vector<std::string> expected = {
        "@echo off",
        "cd ..",
        "setlocal EnableExtensions DisableDelayedExpansion",
        "set /a rounds=0",
        ":wait",
        "\"%RGW_SWAP_SYSTEM%\\tasklist.exe\" /fi \"PID eq 5150\" /nh 2>nul | \"%RGW_SWAP_SYSTEM%\\find.exe\" \" 5150 "
        "\" "
        ">nul",
        "if errorlevel 1 goto swap",
        "set /a rounds+=1",
        "if %rounds% geq 60 goto gaveup",
        "\"%RGW_SWAP_SYSTEM%\\ping.exe\" 127.0.0.1 -n 2 >nul",
        "goto wait",
        ":gaveup",
        "del /f /q \".\\%RGW_SWAP_EXE%.new\" >nul 2>&1",
        "goto done",
        ":swap",
        "del /f /q \".\\%RGW_SWAP_EXE%.old\" >nul 2>&1",
        "move /y \".\\%RGW_SWAP_EXE%\" \".\\%RGW_SWAP_EXE%.old\" >nul 2>&1",
        "if errorlevel 1 goto keepold",
        "move /y \".\\%RGW_SWAP_EXE%.new\" \".\\%RGW_SWAP_EXE%\" >nul 2>&1",
        "if errorlevel 1 goto restore",
        // From the program's folder: the working folder is not held as the new program's current folder.
        "start \"\" \".\\%RGW_SWAP_EXE%\"",
        "if errorlevel 1 goto restore",
        "del /f /q \".\\%RGW_SWAP_EXE%.old\" >nul 2>&1",
        "goto done",
        ":restore",
        "move /y \".\\%RGW_SWAP_EXE%.old\" \".\\%RGW_SWAP_EXE%\" >nul 2>&1",
        ":keepold",
        "del /f /q \".\\%RGW_SWAP_EXE%.new\" >nul 2>&1",
        "start \"\" \".\\%RGW_SWAP_EXE%\"",
        ":done",
        "(goto) 2>nul & rmdir /s /q \".\\%RGW_SWAP_WORK%\"",
    };
    // Accounts and folders of any language, and what cmd would expand or split
    // on if a name were in the script's text.
    struct Case {
        std::string folder, name;
    };
    const Case cases[] = {
        {"C:\\Users\\Jos\xC3\xA9\\Downloads\\Rigwarden", "rigwarden.exe"},
        {"C:\\Users\\\xC5\x81ukasz\\Desktop\\Rig warden", "Rigwarden (1).exe"},
        {"C:\\Users\\\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0\\Apps", "\xD0\xA0\xD0\xB8\xD0\xB3.exe"},
        {"D:\\Games\\100% %PATH% Tools & !more! ^(x)", "rig 100% & !x!.exe"},
        {"C:\\", "rigwarden.exe"},
    };
    // The expected lines are the same for each case, which proves that no part of a path reaches
    // the script's text. Percent signs, carets and exclamation marks in the names would otherwise
    // be expanded by cmd. The drive root checks that the folder and the name join without a
    // doubled backslash.
    for (const auto& c : cases) {
        const std::string exe = joinPath(c.folder, c.name), work = joinPath(c.folder, "RGW-update-00ff");
        const auto swap = swapScript(exe, work, sys, 5150);
        ASSERT_TRUE(swap) << exe;
        // The sizes must match before the loop below indexes both lists by the same number.
        ASSERT_EQ(swap->lines.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(swap->lines[i], expected[i]) << "line " << i + 1;
        // Reads each character as unsigned so that bytes from 80 up compare as large numbers.
        // Control characters are refused as well, so no name could add a line break to the script.
        for (const auto& line : swap->lines)
            for (unsigned char ch : line) ASSERT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
        // Names travel in these variables in UTF-8. The working folder is passed by its last part
        // only, since the script has changed to the program's folder by the time it deletes it.
        // The comparison is of vectors, so the order counts too.
        const std::vector<std::pair<std::string, std::string>> variables = {
            {"RGW_SWAP_EXE", c.name},
            {"RGW_SWAP_SYSTEM", sys},
            {"RGW_SWAP_WORK", "RGW-update-00ff"},
            {"ComSpec", sys + "\\cmd.exe"},
        };
        EXPECT_EQ(swap->variables, variables) << exe;
    }
    // What can't be quoted for cmd (and can't be in a Windows name either), or isn't text.
    const std::string work = "C:\\Rig\\RGW-update-00ff";
    // The first literal is split after FC because the following c is a hex digit and would be read
    // as part of the escape. FC alone is not valid UTF-8. The last path ends in a backslash and so
    // has no file name.
    for (const std::string& bad :
         {std::string("C:\\Rig\\R\xFC"
                      "ckwarden.exe"),
          std::string("C:\\Rig\\a\tb.exe"), std::string("C:\\Rig\\a\"b.exe"), std::string("C:\\Rig\\")})
        EXPECT_FALSE(swapScript(bad, work, sys, 5150)) << bad;
    // The working folder is the program's folder's own.
    EXPECT_FALSE(swapScript("C:\\Rig\\rigwarden.exe", "C:\\Temp\\RGW-update-00ff", sys, 5150));
    // Process id 0 is Windows' idle process, which never ends, so a script waiting for it could
    // only give up.
    EXPECT_FALSE(swapScript("C:\\Rig\\rigwarden.exe", work, sys, 0));
}

TEST(UpdateText, ASignatureNamesExactlyTheOfferedVersion) {
    struct Case {
        const char *comment, *version;
        bool matches;
    };
    // The comparison is of text, with only the prefix "rigwarden " allowed in front. That makes it
    // stricter than isNewerVersion: 1.16 and 1.16.0 are equal in order but do not match here, and
    // one blank or digit more is a mismatch. An empty version matches nothing, not even an empty
    // comment.
    const Case cases[] = {
        {"1.16.270101.0900", "1.16.270101.0900", true},
        {"rigwarden 1.16.270101.0900", "1.16.270101.0900", true},  // the older recipe's form
        {"1.10", "99.0", false},                                   // an old build offered as a new one
        {"1.16.270101.0900 ", "1.16.270101.0900", false},
        {"1.16.270101.09000", "1.16.270101.0900", false},
        {"1.16", "1.16.0", false},
        {"rigwarden test", "2.0", false},
        {"timestamp:1735689600\tfile:rigwarden.exe\thashed", "2.0", false},  // minisign's default
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(signedForVersion(c.comment, c.version), c.matches) << c.comment;
}

TEST(UpdateFeed, OnlyANewerVersionAtTheFeedsHostIsOffered) {
    const std::string cur = "1.15.261214.0930";
    auto feed = [](const std::string& v, const std::string& url, const std::string& msg = "Faster scans.") {
        return nlohmann::json{{"version", v}, {"url", url}, {"message", msg}}.dump();
    };
    // The last two arguments are the running version and the host the feed came from. An offer
    // needs a later version than the first and a plain https address on exactly the second.
    const auto ok = readFeed(feed("1.16.0", "https://rigwarden.gg/r/rigwarden.exe"), cur, "rigwarden.gg");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->version, "1.16.0");
    EXPECT_EQ(ok->url, "https://rigwarden.gg/r/rigwarden.exe");
    EXPECT_EQ(ok->message, "Faster scans.");
    // Host names are compared without regard to case, unlike the scheme, which must be in lower
    // case.
    EXPECT_TRUE(readFeed(feed("1.16.0", "https://RIGWARDEN.GG/r.exe"), cur, "rigwarden.gg"));
    EXPECT_FALSE(readFeed(feed("1.15.261214.0930", "https://rigwarden.gg/r.exe"), cur, "rigwarden.gg"));
    EXPECT_FALSE(readFeed(feed("1.9", "https://rigwarden.gg/r.exe"), cur, "rigwarden.gg"));
    EXPECT_FALSE(readFeed(feed("1.16.0", "https://evil.example/r.exe"), cur, "rigwarden.gg"));
    // The feed's host is only the beginning of this longer name. The comparison has to cover the
    // whole host, or such an address would pass.
    EXPECT_FALSE(readFeed(feed("1.16.0", "https://rigwarden.gg.evil.example/r.exe"), cur, "rigwarden.gg"));
    EXPECT_FALSE(readFeed(feed("1.16.0", "http://rigwarden.gg/r.exe"), cur, "rigwarden.gg"));
    EXPECT_FALSE(readFeed("[1,2]", cur, "rigwarden.gg"));
    // A hundred thousand open brackets must simply give no offer; the nesting must not exhaust the
    // stack on the way.
    EXPECT_FALSE(readFeed(std::string(100000, '['), cur, "rigwarden.gg"));
    // Text that is not UTF-8 is not a feed.
    EXPECT_FALSE(readFeed("{\"version\": \"2.0\", \"url\": \"https://rigwarden.gg/r.exe\", \"message\": \"caf\xE9\"}",
                          cur, "rigwarden.gg"));
}

// ---- the whole update against a simulated PC ------------------------------------------

const std::string kUrl = "https://rigwarden.gg/releases/rigwarden.exe";
const std::string kFolder = "C:\\Program Files\\Rigwarden";
// Built from kFolder during start-up, which works because the constants of one source file are
// initialised in the order they are declared.
const std::string kExe = kFolder + "\\rigwarden.exe";
const std::string kTemp = "C:\\Users\\Gamer\\AppData\\Local\\Temp";
const std::string kOffered = "2.0";  // later than any build of 1.15

// The stage for a whole update. A test first sets pc.machine and serves the host's files, then
// calls offerAndRun, and last reads lastNotice, fetched and nothingLeft. The machine's fields come
// first because app() and exe() read them when called.
class UpdateRun : public ::testing::Test {
protected:
    // An install the user owns: the standard user may replace the program.
    UpdateRun() { pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"}; }
    TestPc pc;
    // Declared after pc, whose folder it uses. Its public key becomes a trusted key in app(), so
    // signatures made here are accepted without the maker's own key.
    ReleaseKey key{pc.dir() / "keys" / "release"};
    // Larger than the 80000 bytes a build needs at least, and of another size and filler than the
    // installed program, so the two can't be confused when a file is read back.
    std::string build = fakeExe(90000);

    // The release host: the build, its companion hash and its signature.
    void serve(const std::string& exe, const std::string& companion, const std::string& signature) {
        // An empty companion or signature leaves that path out of the host's answers. Each call
        // rewrites the host's answer file, so in a loop the newest case replaces the one before
        // it.
        std::vector<std::pair<std::string, std::string>> a = {{"/releases/rigwarden.exe", exe}};
        if (!companion.empty()) a.push_back({"/releases/rigwarden.exe.sha256", companion});
        if (!signature.empty()) a.push_back({"/releases/rigwarden.exe.minisig", signature});
        hostAnswers(pc, "rigwarden.gg", a);
    }
    // Signed as the README's recipe signs a release: the trusted comment is its version.
    void serveSigned(const std::string& exe, const std::string& version = kOffered) {
        serve(exe, sha256Hex(exe) + "  rigwarden.exe\n", key.sign(exe, false, version));
    }
    // Puts the old program on disk and makes the test's key trusted, then hands out the App.
    // Calling it again writes the program file anew, so each case of a table starts from the same
    // file. Its size and filler must stay equal to those nothingLeft compares with.
    App& app() {
        pc.file(exe(), fakeExe(85000, 'o'));
        App& a = pc.app();
        a.settings.updateKey = key.publicKey();
        // Elevated runs take the extra key only from the machine's record.
        if (pc.machine.value("elevated", false) && machineKey)
            a.pc.registry.set(platform::Hive::LocalMachine, kMachineUpdateKey, kMachineUpdateKeyValue,
                              platform::RegValue::str(key.publicKey()));
        return a;
    }
    // Set to false before app() is called, it keeps the key out of the machine's registry, so that
    // an elevated run finds it in the settings alone.
    bool machineKey = true;
    // The program's path as the test configured it. Without exeFolder and exeName in pc.machine it
    // equals kExe.
    std::string exe() const {
        return pc.machine.value("exeFolder", kFolder) + "\\" + pc.machine.value("exeName", "rigwarden.exe");
    }
    // Stores the offer and runs it with the same address and version, so a refusal comes from the
    // offer itself and not from a difference between the two. The updater is called directly and
    // not as a task, so the result can be read at once. True means the swap was started.
    bool offerAndRun(const std::string& url = kUrl, const std::string& version = kOffered) {
        App& a = app();
        a.update.setOffer({true, url, "", version});
        return Updater::run(a, url, version);
    }
    // Returns two empty strings when the log holds no notice, so a comparison fails in the
    // ordinary way; back() on an empty vector would be undefined.
    Raised lastNotice() {
        std::vector<Raised> out;
        for (auto& r : raised(pc))
            if (r.kind == "Done" || r.kind == "Issue" || r.kind == "Notice") out.push_back(r);
        return out.empty() ? Raised{} : out.back();
    }
    // Lists host and path of each request in the order they were made. The journal keeps growing
    // through a test, so a case that wants only its own requests deletes the journal file first.
    std::vector<std::string> fetched() {
        std::vector<std::string> out;
        for (const auto& e : pc.journal("https")) out.push_back(e.value("host", "") + e.value("path", ""));
        return out;
    }
    // The iterator throws when the folder doesn't exist and gives names in no fixed order. Callers
    // therefore compare only with an empty list or a single name.
    std::vector<std::string> namesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(pc.host(folder)))
            names.push_back(e.path().filename().string());
        return names;
    }
    // Nothing of the update is left behind: no new build, no working folder.
    void nothingLeft() {
        // The complete listing is compared, so a leftover .new file or working folder fails the
        // check whatever its random name is. It holds only for a program called rigwarden.exe.
        EXPECT_EQ(namesIn(parentPath(exe())), std::vector<std::string>{"rigwarden.exe"});
        EXPECT_TRUE(namesIn(pc.machine.value("tempFolder", kTemp)).empty());
        EXPECT_EQ(pc.read(exe()), fakeExe(85000, 'o'));
        EXPECT_TRUE(pc.journal("startHidden").empty());
    }
    // The temp folder must exist even when nothing is ever written there, or namesIn would throw.
    void SetUp() override { std::filesystem::create_directories(pc.host(kTemp)); }
};

TEST_F(UpdateRun, AVerifiedAndSignedBuildIsPlacedBesideTheProgramAndTheSwapStartsHidden) {
    RGW_NEED_MINISIGN(key);
    // Elevated, so the script must sit where only Administrators can write.
    pc.machine["elevated"] = true;
    // A JSON companion, found fourth.
    hostAnswers(pc, "rigwarden.gg",
                {{"/releases/rigwarden.exe", build},
                 {"/releases/rigwarden.exe.json", "{\"sha256\": \"" + sha256Hex(build) + "\"}"},
                 {"/releases/rigwarden.exe.minisig", key.sign(build, false, kOffered)}});
    ASSERT_TRUE(offerAndRun());
    EXPECT_EQ(lastNotice(), (Raised{"Done", "Update verified (SHA-256). Restarting..."}));
    EXPECT_EQ(pc.read(kExe + ".new"), build);
    // Starting the script is where the updater's work ends: at this point both files lie side by
    // side.
    EXPECT_EQ(pc.read(kExe), fakeExe(85000, 'o'));  // the swap happens after the program closed
    // Companions in order, then the build, then its signature; all on the offer's host.
    const std::vector<std::string> want = {
        "rigwarden.gg/releases/rigwarden.exe.sha256", "rigwarden.gg/releases/rigwarden.exe.sha256.txt",
        "rigwarden.gg/releases/rigwarden.sha256",     "rigwarden.gg/releases/rigwarden.exe.json",
        "rigwarden.gg/releases/rigwarden.exe",        "rigwarden.gg/releases/rigwarden.exe.minisig"};
    EXPECT_EQ(fetched(), want);
    const auto started = pc.journal("startHidden");
    ASSERT_EQ(started.size(), 1u);
    const std::string script = started[0]["target"];
    // In a fresh folder with a random name beside the program, not in the
    // user's TEMP, which every program of the user can write.
    EXPECT_EQ(script.substr(0, kFolder.size() + 12), kFolder + "\\RGW-update-");
    // Folder, 12 characters for the backslash and "RGW-update-", 16 random ones, and 14 for the
    // backslash and "RGW-apply.bat". The random part can't be compared, so its length is checked.
    EXPECT_EQ(script.size(), kFolder.size() + 12 + 16 + 14);
    EXPECT_EQ(fileName(script), "RGW-apply.bat");
    EXPECT_TRUE(namesIn(kTemp).empty());
    // Builds the script a second time from the folder found in the journal, because the random
    // name is known only after the run. 4242 has to be the process id the simulated PC reports
    // here.
    const auto swap = swapScript(kExe, parentPath(script), "C:\\Windows\\System32", 4242);
    ASSERT_TRUE(swap);
    std::string text;
    // The journal holds the variables as a JSON object, so their order doesn't matter in this
    // comparison. The text is compared with a carriage return and line feed after each line, as
    // batch files use.
    nlohmann::json variables = nlohmann::json::object();
    for (const auto& l : swap->lines) text += l + "\r\n";
    for (const auto& [k, v] : swap->variables) variables[k] = v;
    EXPECT_EQ(started[0]["text"], text);
    EXPECT_EQ(started[0]["variables"], variables);
    EXPECT_EQ(variables["RGW_SWAP_WORK"], fileName(parentPath(script)));
    EXPECT_FALSE(pc.exists(parentPath(script) + "\\RGW-update.exe"));  // only the verified copy remains
}

TEST_F(UpdateRun, ElevatedTheSettingsFileCannotAddAReleaseKey) {
    RGW_NEED_MINISIGN(key);
    // Any program of the user can write settings.json; an elevated update
    // signed only with the key it names is refused.
    pc.machine["elevated"] = true;
    // Hash, version and signature are all in order here. Where the key is recorded is the one
    // thing that can cause the refusal.
    machineKey = false;
    serveSigned(build);
    EXPECT_FALSE(offerAndRun());
    EXPECT_EQ(
        lastNotice(),
        (Raised{"Issue", "Update signature check failed (not signed with Rigwarden's release key). File deleted."}));
    nothingLeft();
}

TEST_F(UpdateRun, AccountsAndFoldersWithNonAsciiNamesUpdate) {
    RGW_NEED_MINISIGN(key);
    // José, Łukasz and Дима, the program in their own Downloads folder.
    for (const std::string user : {"Jos\xC3\xA9", "\xC5\x81ukasz", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0"}) {
        // Each account gets a simulated PC of its own, because user and folder are set before its
        // App is first used. The signatures still come from the fixture's key, which lives in the
        // other PC's folder.
        TestPc pc2;
        const std::string profile = "C:\\Users\\" + user;
        const std::string folder = profile + "\\Downloads\\Rigwarden " + user;
        pc2.machine["user"] = user;
        pc2.machine["exeFolder"] = folder;
        std::filesystem::create_directories(pc2.host(profile + "\\AppData\\Local\\Temp"));
        hostAnswers(pc2, "rigwarden.gg",
                    {{"/releases/rigwarden.exe", build},
                     {"/releases/rigwarden.exe.sha256", sha256Hex(build)},
                     {"/releases/rigwarden.exe.minisig", key.sign(build, false, kOffered)}});
        pc2.file(folder + "\\rigwarden.exe", fakeExe(85000, 'o'));
        App& a = pc2.app();
        a.settings.updateKey = key.publicKey();
        a.update.setOffer({true, kUrl, "", kOffered});
        ASSERT_TRUE(Updater::run(a, kUrl, kOffered)) << user;
        EXPECT_EQ(pc2.read(folder + "\\rigwarden.exe.new"), build);
        const auto started = pc2.journal("startHidden");
        ASSERT_EQ(started.size(), 1u);
        const std::string script = started[0]["target"];
        EXPECT_EQ(parentPath(parentPath(script)), folder);
        // The names the script needs are plain ASCII even here. The account's name occurs only in
        // the folders above, which the script reaches by relative paths.
        EXPECT_EQ(started[0]["variables"]["RGW_SWAP_EXE"], "rigwarden.exe");
        EXPECT_EQ(started[0]["variables"]["RGW_SWAP_WORK"], fileName(parentPath(script)));
        EXPECT_TRUE(isValidUtf8(started[0]["text"].get<std::string>()));
        for (unsigned char c : started[0]["text"].get<std::string>()) ASSERT_LT(c, 0x80) << user;
    }
}

TEST_F(UpdateRun, AProgramNameTheScriptCantCarryIsNamedInTheRefusal) {
    RGW_NEED_MINISIGN(key);
    serveSigned(build);
    // A quotation mark would end the quoted name in the batch file early, so swapScript refuses
    // it.
    pc.machine["exeName"] = "rig\"warden.exe";
    EXPECT_FALSE(offerAndRun());
    EXPECT_EQ(lastNotice(), (Raised{"Issue",
                                    "The program's file name rig\"warden.exe has characters the update can't "
                                    "handle. Get the new exe at https://rigwarden.gg"}));
    // The name is checked before the download, so nothing has to be cleaned up. nothingLeft can't
    // be used here, as it expects the program to be called rigwarden.exe.
    EXPECT_TRUE(fetched().empty());
    EXPECT_TRUE(pc.journal("startHidden").empty());
}

TEST_F(UpdateRun, OnlyALaterVersionThanThisOneIsInstalledAndOnlyUnderItsOwnSignedVersion) {
    RGW_NEED_MINISIGN(key);
    // Built from versionText() so that the expected text fits whichever build runs the test.
    const std::string notLater = "Update refused: the offer names no version later than this one (" + versionText() +
                                 "). Get the new exe at "
                                 "https://rigwarden.gg";
    struct Case {
        std::string offered, signedAs, issue;
        bool fetches;
    };
    const Case cases[] = {
        // A genuine old build offered as a new one: refused after its checks, before the swap.
        {"99.0", "1.10", "Update refused: its signature is for another version than the offered 99.0. File deleted.",
         true},
        {"2.0", "2.0.1", "Update refused: its signature is for another version than the offered 2.0. File deleted.",
         true},
        {"2.0", "rigwarden test",
         "Update refused: its signature is for another version than the offered 2.0. File "
         "deleted.",
         true},
        // Older, equal or no version: refused before anything is fetched.
        {"1.10", "1.10", notLater, false},
        {versionText(), versionText(), notLater, false},
        {"", "2.0", notLater, false},
    };
    for (const auto& c : cases) {
        // Clears the requests of the previous case. Without this, the cases that must fetch
        // nothing would still see the downloads made by those before them.
        std::filesystem::remove(pc.dir() / "journal.jsonl");
        serveSigned(build, c.signedAs);
        EXPECT_FALSE(offerAndRun(kUrl, c.offered)) << c.offered;
        EXPECT_EQ(lastNotice(), (Raised{"Issue", c.issue})) << c.offered << " " << c.signedAs;
        // Tells the two kinds of refusal apart: a signed version can be compared only after the
        // download, while the offered version is known before it.
        EXPECT_EQ(fetched().empty(), !c.fetches) << c.offered;
        nothingLeft();
    }
    // The form older releases were signed with still names its version.
    serveSigned(build, "rigwarden " + kOffered);
    // Runs on the same App after all the refusals, which shows that none of them blocks a later,
    // proper update.
    EXPECT_TRUE(offerAndRun());
}

TEST_F(UpdateRun, RefusalsBeforeAnythingIsFetched) {
    RGW_NEED_MINISIGN(key);
    serveSigned(build);
    struct Case {
        std::string url, issue;
    };
    // Each address differs from the good one in one point, the scheme or the host, and each gets
    // its own message. The build and its signature are served and in order, so the address alone
    // decides.
    const Case cases[] = {
        {"http://rigwarden.gg/releases/rigwarden.exe", "Update URL must be https."},
        {"https://evil.example/releases/rigwarden.exe",
         "Update address is not on the update feed's host. Get the new exe at https://rigwarden.gg"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(offerAndRun(c.url));
        EXPECT_EQ(lastNotice(), (Raised{"Issue", c.issue})) << c.url;
    }
    // The journal was not cleared between the cases, so one check covers both.
    EXPECT_TRUE(fetched().empty());
    nothingLeft();
}

TEST_F(UpdateRun, AnUnwritableProgramFolderIsRefusedBeforeAnyDownload) {
    RGW_NEED_MINISIGN(key);
    serveSigned(build);
    // Makes writes inside the program's folder fail. The new build and the working folder both go
    // there, so the updater must find this out first and not after a download it can't place.
    pc.machine["faults"] = {{{"op", "write"}, {"path", "C:\\Program Files\\Rigwarden\\*"}}};
    EXPECT_FALSE(offerAndRun());
    EXPECT_EQ(lastNotice().kind, "Issue");
    EXPECT_NE(lastNotice().text.find("can't be written"), std::string::npos) << lastNotice().text;
    EXPECT_NE(lastNotice().text.find("https://rigwarden.gg"), std::string::npos);
    EXPECT_TRUE(fetched().empty());
    nothingLeft();
}

TEST_F(UpdateRun, EachFailedCheckLeavesTheProgramUntouched) {
    RGW_NEED_MINISIGN(key);
    ReleaseKey other{pc.dir() / "keys" / "other"};
    // One file is too small but begins with MZ, the other is large enough but doesn't. Both are
    // served with their correct hash and signature, so only the check under test can refuse them.
    const std::string small = fakeExe(50000), notExe = std::string(90000, 'x');
    const std::string wrongHash = std::string(64, 'a');
    std::string scattered = "<html>404 ";
    // Puts " - " after each digit of the right hash. The digits are all there, yet the page must
    // count as having no companion at all.
    for (char c : sha256Hex(build)) scattered.append(1, c).append(" - ");
    struct Case {
        std::string name, exe, companion, signature, issue;
    };
    // The signatures carry the default comment, which names no version. Since the messages
    // expected here are about the hash, the file or the key, they also show that those checks come
    // before the one on the version.
    const Case cases[] = {
        {"no companion", build, "", key.sign(build),
         "Update blocked: no SHA-256 companion (.sha256 / JSON manifest). Refusing unauthenticated download."},
        {"scattered hex", build, scattered, key.sign(build),
         "Update blocked: no SHA-256 companion (.sha256 / JSON manifest). Refusing unauthenticated download."},
        {"too small", small, sha256Hex(small), key.sign(small), "Update file too small \u2014 not an exe."},
        {"not MZ", notExe, sha256Hex(notExe), key.sign(notExe), "Update file wasn't a Windows exe."},
        {"wrong hash", build, wrongHash, key.sign(build),
         "Update integrity check failed (SHA-256 mismatch). File deleted."},
        {"other key", build, sha256Hex(build), other.sign(build),
         "Update signature check failed (not signed with Rigwarden's release key). File deleted."},
        {"no signature", build, sha256Hex(build), "",
         "Update signature check failed (not signed with Rigwarden's release key). File deleted."},
        {"signature of other bytes", build, sha256Hex(build), key.sign(small),
         "Update signature check failed (not signed with Rigwarden's release key). File deleted."},
    };
    for (const auto& c : cases) {
        serve(c.exe, c.companion, c.signature);
        EXPECT_FALSE(offerAndRun()) << c.name;
        EXPECT_EQ(lastNotice(), (Raised{"Issue", c.issue})) << c.name;
        // Checked after each case, so a leftover is reported with the case that made it and can't
        // be hidden by the next.
        nothingLeft();
    }
    // No build was downloaded while no hash was known.
    std::filesystem::remove(pc.dir() / "journal.jsonl");
    serve(build, "", key.sign(build));
    EXPECT_FALSE(offerAndRun());
    for (const auto& f : fetched()) EXPECT_NE(f, "rigwarden.gg/releases/rigwarden.exe");
}

TEST_F(UpdateRun, AnExactly80000ByteBuildGoesOnToTheHashCheck) {
    RGW_NEED_MINISIGN(key);
    const std::string edge = fakeExe(80000);
    // The hash is wrong on purpose. The mismatch message proves that 80000 bytes passed the size
    // check, which would otherwise have reported a file too small.
    serve(edge, std::string(64, 'b'), key.sign(edge));
    EXPECT_FALSE(offerAndRun());
    EXPECT_EQ(lastNotice(), (Raised{"Issue", "Update integrity check failed (SHA-256 mismatch). File deleted."}));
}

TEST_F(UpdateRun, DoUpdateFetchesOnlyTheOfferedAddress) {
    RGW_NEED_MINISIGN(key);
    serveSigned(build);
    App& a = app();
    // Sent before there is an offer: the command has no address to fall back on and must say so.
    onWebMessage(a, R"({"cmd":"doUpdate"})");
    // The command runs as a task, so its notice can be relied on only after this wait.
    a.tasks.wait();
    EXPECT_EQ(lastNotice(), (Raised{"Issue", "No update download URL. Get the new exe at https://rigwarden.gg"}));
    a.update.setOffer({true, kUrl, "", "2.0"});
    // The address sent by the page is only compared with the stored offer. It never replaces it,
    // even on the right host.
    onWebMessage(a, R"({"cmd":"doUpdate","key":"https://rigwarden.gg/releases/other.exe"})");
    a.tasks.wait();
    EXPECT_EQ(lastNotice(), (Raised{"Issue",
                                    "Update address doesn't match the offered download. Get the new exe at "
                                    "https://rigwarden.gg"}));
    // Covers both refused commands, as the journal has been kept since the start. The quit flag
    // below must be unset for the same reason: a refused update leaves the program running.
    EXPECT_TRUE(fetched().empty());
    EXPECT_FALSE(a.quitRequested);
    // The page's key equal to the offer's address is fine.
    onWebMessage(a, R"({"cmd":"doUpdate","key":"https://rigwarden.gg/releases/rigwarden.exe"})");
    a.tasks.wait();
    EXPECT_EQ(lastNotice().kind, "Done");
    // The swap script waits for this process to end, so a successful update has to ask for the
    // shutdown itself.
    EXPECT_TRUE(a.quitRequested);
    EXPECT_TRUE(a.hostStop);
}

TEST_F(UpdateRun, TheFeedFillsTheOfferAndASkippedVersionStaysSkipped) {
    RGW_NEED_MINISIGN(key);
    const std::string feed = R"({"version": "99.0", "url": ")" + kUrl + R"(", "message": "New scans."})";
    hostAnswers(pc, "rigwarden.gg", {{"/update/feed.json", feed}, {"/update/feed.json.minisig", key.sign(feed)}});
    App& a = app();
    // The test's key reaches releaseKeys through the settings filled in by app(). The feed's
    // address is the default setting, which is why the files are served under /update/feed.json.
    checkUpdateFeed(a, a.settings.updateFeed, releaseKeys(a));
    UpdateOffer o = a.update.offer();
    EXPECT_TRUE(o.pending);
    EXPECT_EQ(o.url, kUrl);
    EXPECT_EQ(o.message, "New scans.");
    EXPECT_EQ(o.version, "99.0");
    onWebMessage(a, R"({"cmd":"skipUpdate"})");
    // The host still answers with the same feed, so the offer would come back at once if the
    // skipped version were not remembered.
    checkUpdateFeed(a, a.settings.updateFeed, releaseKeys(a));
    EXPECT_FALSE(a.update.offer().pending);
    // The feed's address is a setting.
    const std::string other = R"({"version": "99.1", "url": "https://feed.example.net/r.exe"})";
    hostAnswers(pc, "feed.example.net", {{"/rgw.json", other}, {"/rgw.json.minisig", key.sign(other)}});
    a.settings.updateFeed = "https://feed.example.net/rgw.json";
    checkUpdateFeed(a, a.settings.updateFeed, releaseKeys(a));
    EXPECT_EQ(a.update.offer().url, "https://feed.example.net/r.exe");
}

TEST_F(UpdateRun, AFeedWithoutTheMakersSignatureOffersNothing) {
    RGW_NEED_MINISIGN(key);
    ReleaseKey other{pc.dir() / "keys" / "other"};
    const std::string feed = R"({"version": "99.0", "url": ")" + kUrl + R"("})";
    // A proper feed for the same version, signed with the right key but different in its bytes. A
    // signature made for it must not carry over to the feed that is served.
    const std::string changed = R"({"version": "99.0", "url": ")" + kUrl + R"(", "message": "x"})";
    const std::string issue =
        "Update feed refused: its signature (.minisig) is missing or not made with Rigwarden's release key.";
    struct Case {
        std::string name, signature;
    };
    const Case cases[] = {
        {"no signature", ""},
        {"another key", other.sign(feed)},
        {"another feed's", key.sign(changed)},
        {"not a signature", "untrusted comment: x\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> answers = {{"/update/feed.json", feed}};
        // The first case has no signature file at all. The host then answers for the feed alone,
        // and the result must be the same refusal as for a bad signature.
        if (!c.signature.empty()) answers.push_back({"/update/feed.json.minisig", c.signature});
        hostAnswers(pc, "rigwarden.gg", answers);
        App& a = app();
        checkUpdateFeed(a, a.settings.updateFeed, releaseKeys(a));
        EXPECT_FALSE(a.update.offer().pending) << c.name;
        EXPECT_EQ(lastNotice(), (Raised{"Issue", issue})) << c.name;
    }
}

TEST(UpdateSettings, TheFeedAndKeySettingsTakeOnlyWellFormedValues) {
    Settings s;
    // True although both values are refused: the JSON as a whole was readable, and a badly formed
    // value just leaves the default in place.
    EXPECT_TRUE(applySettingsJson(s, R"({"updateFeed": "http://evil.example/f.json", "updateKey": "nope"})"));
    EXPECT_EQ(s.updateFeed, "https://rigwarden.gg/update/feed.json");
    EXPECT_EQ(s.updateKey, "");
    EXPECT_TRUE(applySettingsJson(
        s, std::string(R"({"updateFeed": "https://x.example/f", "updateKey": ")") + kReleasePublicKey + "\"}"));
    EXPECT_EQ(s.updateFeed, "https://x.example/f");
    EXPECT_EQ(s.updateKey, kReleasePublicKey);
    // Writing the settings out and reading them into a fresh object must pass the same checks
    // again, so accepted values survive a restart.
    Settings back;
    applySettingsJson(back, settingsToJson(s));
    EXPECT_EQ(back.updateFeed, s.updateFeed);
    EXPECT_EQ(back.updateKey, s.updateKey);
}

}  // namespace
}  // namespace rgw::test
