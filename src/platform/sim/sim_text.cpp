#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/shared/console_text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform {

namespace {

// iconv's name of a Windows code page.
std::string iconvName(unsigned codePage) {
    switch (codePage) {
        case kCodePageUtf16Le: return "UTF-16LE";
        case kCodePageUtf8: return "UTF-8";
        default:
            return codePage >= 1250 && codePage <= 1258 ? "WINDOWS-" + std::to_string(codePage)
                                                        : "CP" + std::to_string(codePage);
    }
}

// Owns one conversion descriptor.
class Converter {
public:
    explicit Converter(unsigned codePage) : cd_(iconv_open("UTF-8", iconvName(codePage).c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

std::string codePageToUtf8(std::string_view text, unsigned codePage) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    Converter conv(codePage);
    std::string out;
    if (!conv.ok()) {
        // Without the converter only ASCII is known.
        for (unsigned char c : text) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : kReplacement;
        return out;
    }
    // A character that cannot be read is skipped as one unit: a byte, or two of UTF-16.
    const size_t unit = codePage == kCodePageUtf16Le ? 2 : 1;
    std::string in(text);
    char* src = in.data();
    size_t left = in.size();
    char buffer[1024];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(conv.get(), &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte the code page leaves undefined, or a character cut off at the end.
            out += kReplacement;
            const size_t skip = std::min(unit, left);
            src += skip;
            left -= skip;
        }
    }
    return out;
}

namespace sim {

std::string SimSystem::ansiToUtf8(std::string_view text) {
    return codePageToUtf8(text, 1252);
}

}  // namespace sim

}  // namespace rgw::platform
