#pragma once
// Hand-written JSON in a fixed member order, with the page's quoting rule.
// Every text it writes is valid JSON in valid UTF-8, whatever the values hold.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.hpp"

namespace rgw {

class JsonWriter {
public:
    JsonWriter& beginObject(std::string_view key = {}) { return open(key, '{'); }
    JsonWriter& beginArray(std::string_view key = {}) { return open(key, '['); }
    JsonWriter& end() {
        out_ += closers_.back();
        closers_.pop_back();
        first_.pop_back();
        return *this;
    }
    JsonWriter& str(std::string_view key, std::string_view v) { return raw(key, jsonQuote(v)); }
    JsonWriter& boolean(std::string_view key, bool v) { return raw(key, v ? "true" : "false"); }
    JsonWriter& integer(std::string_view key, int64_t v) { return raw(key, std::to_string(v)); }
    JsonWriter& uinteger(std::string_view key, uint64_t v) { return raw(key, std::to_string(v)); }
    // JSON has no NaN or infinity; such a figure is shown as 0.
    JsonWriter& number(std::string_view key, double v) { return raw(key, std::isfinite(v) ? format("%g", v) : "0"); }
    JsonWriter& size(std::string_view key, uint64_t bytes) { return str(key, formatSize(bytes)); }
    const std::string& text() const { return out_; }

private:
    JsonWriter& open(std::string_view key, char c) {
        prefix(key);
        out_ += c;
        closers_.push_back(c == '{' ? '}' : ']');
        first_.push_back(true);
        return *this;
    }
    JsonWriter& raw(std::string_view key, std::string_view v) {
        prefix(key);
        out_ += v;
        return *this;
    }
    void prefix(std::string_view key) {
        if (!first_.empty()) {
            if (!first_.back()) out_ += ',';
            first_.back() = false;
        }
        if (!key.empty()) {
            out_ += jsonQuote(key);
            out_ += ':';
        }
    }
    std::string out_;
    std::vector<char> closers_;
    std::vector<bool> first_;
};

}  // namespace rgw
