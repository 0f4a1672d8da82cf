#include <iconv.h>

#include <cerrno>

#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

// Owns one conversion descriptor.
class Converter {
public:
    Converter() : cd_(iconv_open("UTF-8", "WINDOWS-1252")) {}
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

std::string SimSystem::ansiToUtf8(std::string_view text) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    Converter conv;
    std::string out;
    if (!conv.ok()) {
        // Without the converter only ASCII is known.
        for (unsigned char c : text) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : kReplacement;
        return out;
    }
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
            // The five bytes Windows-1252 leaves undefined.
            out += kReplacement;
            ++src;
            --left;
        }
    }
    return out;
}

}  // namespace rgw::platform::sim
