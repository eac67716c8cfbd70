#include "text/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace text {

namespace {

bool skipped(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

double leadingNumber(const QString& text) {
    // Gather the number's characters first, dropping the blanks between them,
    // then convert the canonical ASCII form without any locale.
    std::string mantissa;
    bool negative = false;
    bool sawPoint = false;
    bool sawDigit = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && skipped(text.at(i)))
            ++i;
    };
    skip();
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    for (;;) {
        skip();
        if (i >= n) break;
        const QChar c = text.at(i);
        if (isDigit(c)) {
            mantissa.push_back(char(c.unicode()));
            sawDigit = true;
        } else if (c == u'.' && !sawPoint) {
            mantissa.push_back('.');
            sawPoint = true;
        } else {
            break;
        }
        ++i;
    }
    if (!sawDigit) return 0.0;

    // Optional exponent: e or E, a sign, digits. Without digits it is not part
    // of the number.
    std::string exponent;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        auto skipJ = [&] {
            while (j < n && skipped(text.at(j)))
                ++j;
        };
        skipJ();
        std::string e;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-')) {
            e.push_back(char(text.at(j).unicode()));
            ++j;
        }
        for (;;) {
            skipJ();
            if (j >= n || !isDigit(text.at(j))) break;
            e.push_back(char(text.at(j).unicode()));
            ++j;
        }
        if (!e.empty() && isDigit(QChar(e.back()))) exponent = e;
    }

    std::string all = mantissa;
    if (!exponent.empty()) all += "e" + exponent;
    double value = 0.0;
    const auto res = std::from_chars(all.data(), all.data() + all.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide by the exponent's sign
        // and the mantissa (a zero mantissa stays zero).
        bool zeroMantissa = mantissa.find_first_not_of("0.") == std::string::npos;
        bool negativeExponent = !exponent.empty() && exponent.front() == '-';
        value = (zeroMantissa || negativeExponent) ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace text
