/*
 * Parses mix text into MixSettings and turns such settings into an Equalizer APO filter chain.
 * Parsing checks only that fields convert; ranges are enforced later, in buildFilterChain, so
 * parsed values may lie outside them. For the auto preamp the same chain is also modelled as
 * biquads, with numbers rounded as in the text, to find its loudest point. No application state is
 * used, so results depend on the arguments alone.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdlib>

#include "audio/apo.hpp"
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
    // strtod sets errno on a range error but does not clear it, so a stale value would refuse a
    // good number. The end test below catches text such as "1-2", which passes the character test
    // but converts only in part.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(f.c_str(), &end);
    if (end != f.c_str() + f.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool floatField(const std::string& f, float& out) {
    double v = 0;
    // The largest float is about 3.4e38, so this limit keeps the narrowing cast in range.
    if (!doubleField(f, v) || std::fabs(v) > 3.0e38) return false;
    out = static_cast<float>(v);
    return true;
}

bool intField(const std::string& f, int& out) {
    size_t i = (!f.empty() && (f[0] == '-' || f[0] == '+')) ? 1 : 0;
    // Refuses a lone sign, and with at most ten digits strtoll cannot overflow. "2147483648"
    // passes here and is refused by the range test below.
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
    // The target is written only after its field has converted, so the failing field and those
    // behind it keep their defaults. Once ok is false it stays so, and the rest of a chained call
    // does nothing.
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

// ---- the chain's peak gain, for the auto preamp

constexpr double kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A filter as Equalizer APO runs it: an RBJ-cookbook biquad at 48 kHz.
struct Biquad {
    double b0, b1, b2, a0, a1, a2;
    // Returns a linear factor, not decibels: the size of the filter's response at hz, with z1
    // standing for a delay of one sample.
    double gainAt(double hz) const {
        const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / kRate);
        const std::complex<double> z2 = z1 * z1;
        return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }
};

enum class Kind { HighPass, LowShelf, Peak, HighShelf };

Biquad biquad(Kind kind, double hz, double gainDb, double q) {
    // Dividing by 40 makes a the square root of the linear gain, as the formulas below expect. For
    // a 6 dB peak a is about 1.41, and the gain at the centre is a * a, about 2. The high pass
    // does not use it.
    const double a = std::pow(10.0, gainDb / 40), w = 2 * kPi * hz / kRate, c = std::cos(w);
    const double alpha = std::sin(w) / (2 * q), s = 2 * std::sqrt(a) * alpha;
    switch (kind) {
        case Kind::HighPass: return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
        case Kind::Peak: return {1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a};
        case Kind::LowShelf:
            return {a * ((a + 1) - (a - 1) * c + s), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - s),
                    (a + 1) + (a - 1) * c + s,       -2 * ((a - 1) + (a + 1) * c),    (a + 1) + (a - 1) * c - s};
        case Kind::HighShelf:
            return {a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                    (a + 1) - (a - 1) * c + s,       2 * ((a - 1) - (a + 1) * c),      (a + 1) - (a - 1) * c - s};
    }
    // A filter that passes the signal unchanged, for a value outside the four kinds.
    return {1, 0, 0, 1, 0, 0};
}

struct Band {
    double hz, db;
};

// GraphicEQ's gain: linear in dB over log frequency between bands, flat past the ends.
double graphicDb(const std::vector<Band>& bands, double hz) {
    if (bands.empty()) return 0;
    if (hz <= bands.front().hz) return bands.front().db;
    for (size_t i = 1; i < bands.size(); ++i)
        if (hz <= bands[i].hz) {
            // The bands must be in rising order of frequency. Between 1000 Hz at 0.5 dB and 2500
            // Hz at 1.2 dB, 1581 Hz is halfway on the log scale and gives 0.85 dB.
            const double t = std::log(hz / bands[i - 1].hz) / std::log(bands[i].hz / bands[i - 1].hz);
            return bands[i - 1].db + t * (bands[i].db - bands[i - 1].db);
        }
    return bands.back().db;
}

// The values exactly as the chain writes them (two decimals).
double written(double v) {
    return std::round(v * 100) / 100;
}

// The same curve twice: as the line written to the file and as numbers for the peak search. Both
// must change together, or the auto preamp would be worked out for a curve that is not the one
// written.
struct GraphicEq {
    const char* line;
    std::vector<Band> bands;
};

const GraphicEq& targetEq(int target) {
    static const GraphicEq kTargets[] = {
        {nullptr, {}},
        {"GraphicEQ: 25 0; 100 -0.5; 250 -1; 1000 0.5; 2500 1.2; 4000 1.6; 8000 0.4; 16000 -1",
         {{25, 0}, {100, -0.5}, {250, -1}, {1000, 0.5}, {2500, 1.2}, {4000, 1.6}, {8000, 0.4}, {16000, -1}}},
        {"GraphicEQ: 25 -1; 80 -1.5; 250 -0.5; 1000 0; 2500 0.4; 6000 -1.5; 10000 -3; 16000 -5",
         {{25, -1}, {80, -1.5}, {250, -0.5}, {1000, 0}, {2500, 0.4}, {6000, -1.5}, {10000, -3}, {16000, -5}}},
    };
    // Any target other than 1 or 2 gets the first entry, which has no line and no bands and so
    // adds nothing. The table is static, which keeps the returned reference valid.
    return target == 1 || target == 2 ? kTargets[target] : kTargets[0];
}

// The highest gain of the filters, the target's GraphicEQ and the width
// matrix together, in dB, over a log grid from 20 Hz to 20 kHz. Overlapping
// peaks add up, so the loudest slider alone does not tell it.
double chainPeakDb(const std::vector<Biquad>& filters, const std::vector<Band>& graphic, double matrixGain) {
    constexpr int kPoints = 2048;
    double peak = -1e9;
    for (int i = 0; i < kPoints; ++i) {
        // The steps have equal ratios: the first point is 20 Hz and the last 20 * 1000 = 20000 Hz.
        const double hz = 20.0 * std::pow(1000.0, static_cast<double>(i) / (kPoints - 1));
        double g = std::pow(10.0, graphicDb(graphic, hz) / 20);
        for (const auto& f : filters) g *= f.gainAt(hz);
        peak = std::max(peak, 20 * std::log10(g));
    }
    // The matrix gain is the same at every frequency, so it is added once after the search.
    return peak + 20 * std::log10(matrixGain);
}

}  // namespace

std::optional<MixSettings> parseMixText(const std::string& text) {
    MixSettings m;
    if (startsWith(text, "RGWEQ2|")) {
        FieldReader r{split(text.substr(7), '|')};
        // The long form is accepted however few fields convert: "RGWEQ2|bf|steps|90" sets the high
        // pass to 90 and leaves the rest at their defaults. The order of these calls is the text
        // format itself.
        r.text(m.game).text(m.style).num(m.hpf).num(m.boom).num(m.body).num(m.steps).num(m.q).num(m.harsh);
        r.num(m.air).num(m.width).num(m.pre).num(m.target).num(m.autoPre).num(m.loud).num(m.sonic).num(m.raw);
        r.num(m.duck).num(m.lock);
        return m;
    }
    FieldReader r{split(text, '|')};
    int boom = 0, steps = 0, tilt = 0;
    r.text(m.game).text(m.style).num(boom).num(steps).num(tilt).num(m.pre).num(m.loud).num(m.sonic).num(m.raw);
    r.num(m.duck);
    // A plain game name converts one field and ends here, which lets applyMix treat it as a
    // preset.
    if (r.count <= 5) return std::nullopt;
    m.boom = boom, m.steps = steps;
    // One tilt value feeds two controls: -5 gives harsh 2 and air -5, while 3 gives harsh 1 and
    // air 3.
    m.harsh = tilt < 0 ? static_cast<float>(-tilt) * 0.4f : 1.0f;
    m.air = static_cast<float>(tilt);
    // This form carries its own preamp, so the computed one is switched off.
    m.autoPre = 0;
    return m;
}

std::string buildFilterChain(const MixSettings& in, const std::string& devicePattern) {
    const float hpf = std::clamp(in.hpf, 20.0f, 180.0f);
    const int boom = std::clamp(in.boom, 0, 10);
    const float body = std::clamp(in.body, -6.0f, 6.0f);
    const int steps = std::clamp(in.steps, 0, 10);
    const float q = std::clamp(in.q, 0.5f, 3.0f);
    const float harsh = std::clamp(in.harsh, 0.0f, 8.0f);
    const float air = std::clamp(in.air, -8.0f, 6.0f);
    const float width = std::clamp(in.width, -50.0f, 50.0f);
    // Slider steps become decibels: boom 4 is a cut of 3.4 dB, and steps 5 is a lift of 4.1 dB.
    const float b = static_cast<float>(-boom) * 0.85f;
    const float s = static_cast<float>(steps) * 0.82f;
    // Widths under 2 either way count as none, so neither the matrix gain nor the "Copy:" line is
    // added.
    const bool widened = std::fabs(width) >= 2.0f;
    const float w = width / 100.0f;
    const GraphicEq& target = targetEq(in.target);

    float pre;
    if (in.autoPre != 0) {
        // These must match the filter lines written below in kind, frequency, gain and Q; a change
        // on one side only makes the preamp wrong for the real chain.
        const std::vector<Biquad> filters = {
            biquad(Kind::HighPass, written(hpf), 0, 0.707),        biquad(Kind::LowShelf, 210, written(b), 0.70),
            biquad(Kind::Peak, 280, written(b * 0.55f), 1.05),     biquad(Kind::Peak, 900, written(body), 0.85),
            biquad(Kind::Peak, 2500, written(s), written(q)),      biquad(Kind::Peak, 4000, written(s * 0.62f), 1.35),
            biquad(Kind::Peak, 7800, written(-harsh * 0.7f), 2.6), biquad(Kind::HighShelf, 11000, written(air), 0.70),
        };
        // Each output channel is keep*own + take*other: at most |keep| + |take| of full scale.
        const double matrix = widened ? std::fabs(written(1.0f + w)) + std::fabs(written(-w)) : 1.0;
        // The preamp is the negated peak with the margin. A width of 20 alone gives a matrix of
        // 1.2 + 0.2 = 1.4, which adds about 2.9 dB to the peak.
        pre = -static_cast<float>(chainPeakDb(filters, target.bands, matrix) + 1.5);
    } else {
        pre = static_cast<float>(in.pre);
    }
    // Applies to the manual value too: the preamp never boosts, and a result of -16.2 is written
    // as -14.00.
    pre = std::max(std::min(0.0f, pre), -14.0f);

    std::string out;
    auto line = [&](const std::string& l) {
        out += l;
        out += "\n";
    };
    // The pattern may hold a device name, which is outside text: one line of it, whatever it holds.
    if (!devicePattern.empty()) line("Device: " + apo::oneLine(devicePattern));
    // In Equalizer APO a "Device:" line governs the lines after it, so the preamp and filters have
    // to follow it.
    line("Preamp: " + fixed2(pre) + " dB");
    line("Filter: ON HPQ Fc " + fixed2(hpf) + " Hz Q 0.707");
    line("Filter: ON LSC Fc 210 Hz Gain " + fixed2(b) + " dB Q 0.70");
    line("Filter: ON PK Fc 280 Hz Gain " + fixed2(b * 0.55f) + " dB Q 1.05");
    line("Filter: ON PK Fc 900 Hz Gain " + fixed2(body) + " dB Q 0.85");
    line("Filter: ON PK Fc 2500 Hz Gain " + fixed2(s) + " dB Q " + fixed2(q));
    line("Filter: ON PK Fc 4000 Hz Gain " + fixed2(s * 0.62f) + " dB Q 1.35");
    line("Filter: ON PK Fc 7800 Hz Gain " + fixed2(-harsh * 0.7f) + " dB Q 2.6");
    line("Filter: ON HSC Fc 11000 Hz Gain " + fixed2(air) + " dB Q 0.70");
    if (target.line) line(target.line);
    if (widened) {
        // A width of 20 gives "L=1.20*L+-0.20*R", which takes some of the other channel away; -20
        // gives 0.80 and 0.20, which blends the channels together.
        const std::string keep = fixed2(1.0f + w), take = fixed2(-w);
        line("Copy: L=" + keep + "*L+" + take + "*R R=" + keep + "*R+" + take + "*L");
    }
    return out;
}

}  // namespace rgw::mix

// Beside the chain text it guards, so the text-only parts of the audio code
// build on their own (the fuzz targets link this file without the rest).
namespace rgw::apo {

std::string oneLine(std::string_view text) {
    // The loop below relies on valid UTF-8: it takes the length from the lead byte and reads the
    // following bytes without a bounds test.
    const std::string valid = validUtf8(text);
    std::string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size();) {
        const auto c = static_cast<unsigned char>(valid[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two,
        // three or four bytes. E2 80 A8 thus becomes 0x2028, a line separator, and its three bytes
        // turn into one space.
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
        // C0 and C1 controls, DEL, and the Unicode line and paragraph separators.
        const bool breaks = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
        if (breaks)
            out += ' ';
        else
            out.append(valid, i, n);
        i += n;
    }
    return out;
}

}  // namespace rgw::apo
