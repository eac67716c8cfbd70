#include "site/history.h"

#include "app/ini.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace site {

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

QString lastFigure(const QString& history) {
    const qsizetype comma = history.lastIndexOf(u',');
    return comma < 0 ? history : history.mid(comma + 1);
}

bool figureDifference(const QString& value, const QString& previous, qint32* difference) {
    const double d = leadingNumber(value) - leadingNumber(previous);
    if (!std::isfinite(d)) return false;
    // Round half to even, as the default floating-point rounding mode does.
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<qint32>::min()) ||
        r > double(std::numeric_limits<qint32>::max()))
        return false;
    if (difference) *difference = qint32(r);
    return true;
}

Change judgeChange(const QString& value, const QString& previous, bool lowerIsBetter) {
    Change c;
    qint32 d = 0;
    if (!figureDifference(value, previous, &d)) return c;
    const qint64 magnitude = d < 0 ? -qint64(d) : qint64(d);
    if (d == 0) {
        c.state = ChangeState::Same;
        c.caption = QStringLiteral("没有变化");
        c.colour = ColourSame;
        return c;
    }
    const bool better = lowerIsBetter ? d < 0 : d > 0;
    c.state = better ? ChangeState::Better : ChangeState::Worse;
    c.caption =
        (better ? QStringLiteral("上升:") : QStringLiteral("下降:")) + QString::number(magnitude);
    c.colour = better ? ColourBetter : ColourWorse;
    return c;
}

JudgedFigure judgeFigure(const QString& configPath, const QString& section, const QString& key,
                         const QString& value, bool lowerIsBetter) {
    // Cutting keeps the last figure, so the change can be judged before any
    // write: an out-of-range difference then leaves the file untouched.
    JudgedFigure j;
    j.change = judgeChange(value, lastFigure(readIni(section, key, configPath)), lowerIsBetter);
    if (j.change.state == ChangeState::OutOfRange) return j;
    // The history on file when the edit is applied is what the figure is
    // appended to.
    j.record = IniEdit{section, key, [value](const QString& history) {
                           const QString kept =
                               history.size() > HistoryCap && history.contains(u',')
                                   ? lastFigure(history)
                                   : history;
                           return kept + u',' + value;
                       }};
    return j;
}

Change recordChange(const QString& configPath, const QString& section, const QString& key,
                    const QString& value, bool lowerIsBetter) {
    const JudgedFigure j = judgeFigure(configPath, section, key, value, lowerIsBetter);
    if (j.record) editIni({*j.record}, configPath);
    return j.change;
}

HistoryBatch::HistoryBatch(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(FlushDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &HistoryBatch::flush);
}

HistoryBatch::~HistoryBatch() {
    flush();
}

Change HistoryBatch::record(const QString& configPath, const QString& section, const QString& key,
                            const QString& value, bool lowerIsBetter) {
    // Edits of another file are never held together with these.
    if (configPath != m_configPath) flush();
    m_configPath = configPath;
    JudgedFigure j = judgeFigure(configPath, section, key, value, lowerIsBetter);
    if (j.record) {
        m_edits.append(std::move(*j.record));
        if (!m_timer.isActive()) m_timer.start();
    }
    return j.change;
}

void HistoryBatch::flush() {
    m_timer.stop();
    if (m_edits.isEmpty()) return;
    const QList<IniEdit> edits = std::exchange(m_edits, {});
    editIni(edits, m_configPath);
}

} // namespace site
