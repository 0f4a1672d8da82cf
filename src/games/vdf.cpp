/*
 * Reads the quoted-key text format Steam uses, in two separate ways. vdfValue scans raw text for
 * one key without parsing it, while parseVdf runs a Lexer over the whole text and builds a tree of
 * VdfNode. readManifest and libraryRoots both start from that tree and then check what they take
 * from it, so text that does not parse gives empty results.
 */
#include "games/vdf.hpp"

#include <algorithm>
#include <cctype>

#include "common/text.hpp"

namespace rgw::games {

// The quotes are part of the search, so looking for path does not stop inside "mypath". For "path"
// "D:/Games" the result is D:\Games.
std::string vdfValue(std::string_view text, std::string_view key) {
    std::string quoted(1, '"');
    quoted.append(key);
    quoted += '"';
    const size_t at = text.find(quoted);
    if (at == std::string_view::npos) return {};
    const size_t open = text.find('"', at + quoted.size());
    if (open == std::string_view::npos) return {};
    std::string out;
    for (size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        // Tested before unescaping: an escaped quote is stepped over together with its backslash,
        // so only a bare quote ends the value.
        if (c == '"') return out;
        // Steam writes a backslash as "\\" and a quote as "\"".
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) c = text[++i];
        out += c == '/' ? '\\' : c;
    }
    return {};  // no closing quote
}

// The result points into kids, so it lasts only as long as this node and its list stay unchanged.
const VdfNode* VdfNode::child(std::string_view k) const {
    for (const auto& c : kids)
        if (iequals(c.key, k)) return &c;
    return nullptr;
}

namespace {

constexpr size_t kMaxDepth = 32;

enum class Tok { End, Text, Open, Close, Bad };

struct Lexer {
    std::string_view s;
    size_t i = 0;

    // Skips blanks, comments and bracketed conditions, then takes one token. Whatever a Bad or End
    // token left in out is not to be used.
    Tok next(std::string& out) {
        out.clear();
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            // Checked only where a token may begin, so two slashes inside a quoted or bare word
            // stay part of it.
            if (i + 1 < s.size() && s[i] == '/' && s[i + 1] == '/') {
                while (i < s.size() && s[i] != '\n') ++i;
                continue;
            }
            // A platform condition such as [$WIN32] after a value.
            if (i < s.size() && s[i] == '[') {
                const size_t end = s.find(']', i);
                if (end == std::string_view::npos) return Tok::Bad;
                i = end + 1;
                continue;
            }
            break;
        }
        if (i >= s.size()) return Tok::End;
        const char c = s[i];
        if (c == '{') return ++i, Tok::Open;
        if (c == '}') return ++i, Tok::Close;
        if (c == '"') {
            for (++i; i < s.size(); ++i) {
                char ch = s[i];
                if (ch == '"') return ++i, Tok::Text;
                if (ch == '\\' && i + 1 < s.size()) {
                    const char e = s[++i];
                    ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    // An unknown escape keeps its backslash: \G stays \G, while \t becomes a tab.
                    if (e != '\\' && e != '"' && e != 'n' && e != 't') out += '\\';
                }
                out += ch;
            }
            return Tok::Bad;  // no closing quote
        }
        // A bare word. The checks above rule out a blank, brace or quote here, so at least one
        // character is taken and the lexer moves on.
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '{' && s[i] != '}' &&
               s[i] != '"')
            out += s[i++];
        return Tok::Text;
    }
};

std::string backslashed(std::string v) {
    std::replace(v.begin(), v.end(), '/', '\\');
    return v;
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A Steam app id: digits only, as Steam numbers its apps (a 32-bit number).
std::string appIdOf(std::string_view s) {
    return allDigits(s) && s.size() <= 10 ? std::string(s) : std::string();
}

// One folder name below the library's "common": no way up or across.
std::string plainFolderName(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return {};
    // Unsigned, so the bytes of a UTF-8 name, 0x80 and up, do not count as below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == '\\' || c == '/' || c == ':') return {};
    return std::string(s);
}

}  // namespace

std::optional<VdfNode> parseVdf(std::string_view text) {
    // Steam's files may start with a UTF-8 byte order mark.
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    VdfNode root;
    root.object = true;
    // Each open object is its parent's last child, which no later push moves
    // while it stays open, so the pointers stay valid.
    std::vector<VdfNode*> open{&root};
    Lexer lex{text};
    std::string key, value;
    for (;;) {
        const Tok t = lex.next(key);
        // Only the root may still be open at the end; a larger stack means a missing closing
        // brace.
        if (t == Tok::End) return open.size() == 1 ? std::optional<VdfNode>(std::move(root)) : std::nullopt;
        if (t == Tok::Close) {
            if (open.size() == 1) return std::nullopt;
            open.pop_back();
            continue;
        }
        if (t != Tok::Text) return std::nullopt;
        const Tok v = lex.next(value);
        VdfNode node;
        node.key = key;
        if (v == Tok::Text) {
            node.value = value;
            open.back()->kids.push_back(std::move(node));
        } else if (v == Tok::Open) {
            // The root takes one place in the stack, so 32 nested objects pass and the 33rd is
            // refused.
            if (open.size() > kMaxDepth) return std::nullopt;
            node.object = true;
            open.back()->kids.push_back(std::move(node));
            open.push_back(&open.back()->kids.back());
        } else {
            return std::nullopt;
        }
    }
}

SteamManifest readManifest(std::string_view text) {
    const auto root = parseVdf(text);
    // Points into root, which therefore has to live until the fields are copied out.
    const VdfNode* app = root ? root->child("AppState") : nullptr;
    if (!app || !app->object) return {};
    auto field = [&](std::string_view k) {
        const VdfNode* n = app->child(k);
        return n && !n->object ? n->value : std::string();
    };
    return {appIdOf(field("appid")), flattenControls(field("name")), plainFolderName(field("installdir"))};
}

std::vector<std::string> libraryRoots(std::string_view vdf) {
    std::vector<std::string> roots;
    const auto root = parseVdf(vdf);
    if (!root) return roots;
    for (const auto& top : root->kids) {
        if (!top.object || !iequals(top.key, "libraryfolders")) continue;
        for (const auto& lib : top.kids) {
            if (!allDigits(lib.key)) continue;  // "contentstatsid", "TimeNextStatsReport", ...
            // The newer form is an object holding "path"; in the older form the numbered entry is
            // itself the path.
            const VdfNode* path = lib.object ? lib.child("path") : &lib;
            if (!path || path->object) continue;
            // Slashes are turned first, so D:/Games passes the drive test below. A path with
            // single backslashes, such as D:\Games\temp, reaches it with a tab in place of \t and
            // is dropped.
            const std::string value = backslashed(path->value);
            // Only a whole drive path names a library.
            if (value.size() > 3 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':' &&
                value[2] == '\\' && value.find_first_of("\r\n\t") == std::string::npos)
                roots.push_back(joinPath(value, "steamapps"));
        }
    }
    return roots;
}

}  // namespace rgw::games
