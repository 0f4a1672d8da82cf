#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "audio/mix_desk.hpp"
#include "common/text.hpp"

namespace rgw::mix {

namespace {

// ---- mix text fields

// A text field: at least one character, at most 31 kept.
bool textField(const std::string& f, std::string& out) {
    if (f.empty()) return false;
    out = f.substr(0, 31);
    return true;
}

// Decimal numbers only: "nan", "inf" and hexadecimal forms do not convert.
bool decimalChars(std::string_view f) {
    if (f.empty()) return false;
    return std::all_of(f.begin(), f.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
}

bool doubleField(const std::string& f, double& out) {
    if (!decimalChars(f)) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(f.c_str(), &end);
    if (end != f.c_str() + f.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool floatField(const std::string& f, float& out) {
    double v = 0;
    if (!doubleField(f, v) || std::fabs(v) > 3.0e38) return false;
    out = static_cast<float>(v);
    return true;
}

bool intField(const std::string& f, int& out) {
    size_t i = (!f.empty() && (f[0] == '-' || f[0] == '+')) ? 1 : 0;
    if (i == f.size() || f.size() - i > 10) return false;
    for (size_t k = i; k < f.size(); ++k)
        if (f[k] < '0' || f[k] > '9') return false;
    const long long v = std::strtoll(f.c_str(), nullptr, 10);
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Converts fields in order until one does not; returns how many did.
struct FieldReader {
    std::vector<std::string> fields;
    size_t next = 0;
    bool ok = true;
    size_t count = 0;
    template <class T, class F>
    FieldReader& read(T& target, F convert) {
        if (!ok || next >= fields.size()) return ok = false, *this;
        T v{};
        if (!convert(fields[next++], v)) return ok = false, *this;
        target = v;
        ++count;
        return *this;
    }
    FieldReader& text(std::string& t) { return read(t, textField); }
    FieldReader& num(float& t) { return read(t, floatField); }
    FieldReader& num(double& t) { return read(t, doubleField); }
    FieldReader& num(int& t) { return read(t, intField); }
};

std::string fixed2(double v) {
    return format("%.2f", v);
}

}  // namespace

std::optional<MixSettings> parseMixText(const std::string& text) {
    MixSettings m;
    if (startsWith(text, "RGWEQ2|")) {
        FieldReader r{split(text.substr(7), '|')};
        r.text(m.game).text(m.style).num(m.hpf).num(m.boom).num(m.body).num(m.steps).num(m.q).num(m.harsh);
        r.num(m.air).num(m.width).num(m.pre).num(m.target).num(m.autoPre).num(m.loud).num(m.sonic).num(m.raw);
        r.num(m.duck).num(m.lock);
        return m;
    }
    FieldReader r{split(text, '|')};
    int boom = 0, steps = 0, tilt = 0;
    r.text(m.game).text(m.style).num(boom).num(steps).num(tilt).num(m.pre).num(m.loud).num(m.sonic).num(m.raw);
    r.num(m.duck);
    if (r.count <= 5) return std::nullopt;
    m.boom = boom, m.steps = steps;
    m.harsh = tilt < 0 ? static_cast<float>(-tilt) * 0.4f : 1.0f;
    m.air = static_cast<float>(tilt);
    m.autoPre = 0;
    return m;
}

std::string buildFilterChain(const MixSettings& in, const std::string& deviceName) {
    const float hpf = std::clamp(in.hpf, 20.0f, 180.0f);
    const int boom = std::clamp(in.boom, 0, 10);
    const float body = std::clamp(in.body, -6.0f, 6.0f);
    const int steps = std::clamp(in.steps, 0, 10);
    const float q = std::clamp(in.q, 0.5f, 3.0f);
    const float harsh = std::clamp(in.harsh, 0.0f, 8.0f);
    const float air = std::clamp(in.air, -8.0f, 6.0f);
    const float width = std::clamp(in.width, -50.0f, 50.0f);
    float pre;
    if (in.autoPre != 0)
        pre =
            -(std::max({std::fabs(body), std::fabs(air), static_cast<float>(boom) * 0.5f, static_cast<float>(steps)}) +
              1.5f);
    else
        pre = static_cast<float>(in.pre);
    pre = std::max(std::min(0.0f, pre), -14.0f);
    const float b = static_cast<float>(-boom) * 0.85f;
    const float s = static_cast<float>(steps) * 0.82f;

    std::string out;
    auto line = [&](const std::string& l) {
        out += l;
        out += "\n";
    };
    // A device name is outside text: one line of it, whatever it holds.
    if (!deviceName.empty()) line("Device: " + flattenControls(deviceName));
    line("Preamp: " + fixed2(pre) + " dB");
    line("Filter: ON HPQ Fc " + fixed2(hpf) + " Hz Q 0.707");
    line("Filter: ON LSC Fc 210 Hz Gain " + fixed2(b) + " dB Q 0.70");
    line("Filter: ON PK Fc 280 Hz Gain " + fixed2(b * 0.55f) + " dB Q 1.05");
    line("Filter: ON PK Fc 900 Hz Gain " + fixed2(body) + " dB Q 0.85");
    line("Filter: ON PK Fc 2500 Hz Gain " + fixed2(s) + " dB Q " + fixed2(q));
    line("Filter: ON PK Fc 4000 Hz Gain " + fixed2(s * 0.62f) + " dB Q 1.35");
    line("Filter: ON PK Fc 7800 Hz Gain " + fixed2(-harsh * 0.7f) + " dB Q 2.6");
    line("Filter: ON HSC Fc 11000 Hz Gain " + fixed2(air) + " dB Q 0.70");
    if (in.target == 1) line("GraphicEQ: 25 0; 100 -0.5; 250 -1; 1000 0.5; 2500 1.2; 4000 1.6; 8000 0.4; 16000 -1");
    if (in.target == 2) line("GraphicEQ: 25 -1; 80 -1.5; 250 -0.5; 1000 0; 2500 0.4; 6000 -1.5; 10000 -3; 16000 -5");
    if (std::fabs(width) >= 2.0f) {
        const float w = width / 100.0f;
        const std::string keep = fixed2(1.0f + w), take = fixed2(-w);
        line("Copy: L=" + keep + "*L+" + take + "*R R=" + keep + "*R+" + take + "*L");
    }
    return out;
}

}  // namespace rgw::mix
