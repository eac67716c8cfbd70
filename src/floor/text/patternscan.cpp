#include "text/patternscan.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<text::CharTest> testFor(QChar qc);

// The literal text every match of a dialect pattern begins with ("" when the
// pattern starts with a class, group or escape, or has alternatives). It ends
// before any character whose case variants are not certain here, so that the
// case-blind comparison with it takes all the expression takes. Verbs, \G,
// \K and (? groups make a match at a place depend on where the search
// started: such patterns get no prefix and are searched as a whole.
QString literalPrefix(const QString& dialect) {
    if (dialect.contains(u'|')) return {};
    for (const char* startDependent : {"(?", "(*", "\\G", "\\K"})
        if (dialect.contains(QLatin1String(startDependent))) return {};
    static const QString meta = QStringLiteral("\\[](){}.*+?|^$");
    QString out;
    for (QChar c : dialect) {
        if (meta.contains(c)) break;
        out += c;
    }
    // A quantifier after the last character makes that character optional.
    if (out.size() < dialect.size() && !out.isEmpty()) {
        const QChar next = dialect.at(out.size());
        if (next == u'*' || next == u'?' || next == u'{') out.chop(1);
    }
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out.at(i).unicode() >= 0x80 && !testFor(out.at(i))) {
            out.truncate(i);
            break;
        }
    return out;
}

// Whether c matches only itself, case ignored.
bool exact(QChar c) {
    const auto t = testFor(c);
    return t && t->mask == 0;
}

// The longest run of characters that match only themselves ("" when there is
// none).
QString longestExactRun(const QString& text) {
    QString best;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!exact(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && exact(text.at(j)))
            ++j;
        if (j - i > best.size()) best = text.mid(i, j - i);
        i = j;
    }
    return best;
}

// The last run of plain characters that every match of a dialect pattern
// holds: outside classes, escapes and groups, not made optional by a
// quantifier. "" when the pattern has alternatives or optional groups.
QString requiredLiteral(const QString& dialect) {
    if (dialect.contains(u'|')) return {};
    for (const char* optional : {")*", ")?", "){"})
        if (dialect.contains(QLatin1String(optional))) return {};
    QString last, run;
    auto flush = [&] {
        if (!run.isEmpty()) last = run;
        run.clear();
    };
    for (qsizetype i = 0; i < dialect.size(); ++i) {
        const QChar c = dialect.at(i);
        if (c == u'\\') {
            flush();
            i += (i + 5 < dialect.size() && dialect.at(i + 1) == u'u') ? 5 : 1;
        } else if (c == u'[') {
            flush();
            while (++i < dialect.size() && dialect.at(i) != u']')
                if (dialect.at(i) == u'\\') ++i;
        } else if (c == u'*' || c == u'?' || c == u'{') {
            // The character before is optional.
            run.chop(1);
            flush();
            if (c == u'{')
                while (i < dialect.size() && dialect.at(i) != u'}')
                    ++i;
        } else if (QStringLiteral("+().^$}]").contains(c)) {
            flush();
        } else {
            run += c;
        }
    }
    flush();
    return last;
}

// A character test that takes every character the case-blind expression
// takes for c, or nothing when c has case variants beyond its ASCII pair
// (k and s have a sign and a long form that match them).
std::optional<text::CharTest> testFor(QChar qc) {
    const char16_t c = qc.unicode();
    if (c < 0x80) {
        const char16_t lower = char16_t(c | 0x20);
        if (lower >= u'a' && lower <= u'z') {
            if (lower == u'k' || lower == u's') return std::nullopt;
            return text::CharTest{0x20, lower};
        }
        return text::CharTest{0, c};
    }
    // CJK symbols, kana and ideographs, and full-width punctuation and digits:
    // no case at all.
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF20)) return text::CharTest{0, c};
    return std::nullopt;
}

} // namespace

bool PatternScan::Step::holds(char16_t c) const {
    switch (kind) {
    case Char:
        return test(c);
    case Digit:
        return c >= u'0' && c <= u'9';
    case Cjk:
        return c >= 0x4E00 && c <= 0x9FA5;
    case Space:
        return (c >= 9 && c <= 13) || c == u' ';
    case Word:
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
               c == u'_';
    }
    return false;
}

PatternScan::PatternScan(const QString& dialect)
    : m_pattern(dialect), m_prefix(literalPrefix(dialect)),
      m_required(longestExactRun(requiredLiteral(dialect))) {
    // The searched pair: the rarest two neighbouring characters of the prefix
    // that a plain test can take, else the rarest single one.
    int best = -1;
    for (qsizetype i = 0; i + 1 < m_prefix.size(); ++i) {
        const auto a = testFor(m_prefix.at(i)), b = testFor(m_prefix.at(i + 1));
        if (!a || !b) continue;
        const int score = text::rarity(m_prefix.at(i)) + text::rarity(m_prefix.at(i + 1));
        if (score > best) {
            best = score;
            m_anchorAt = i;
            m_anchorChars = 2;
            m_first = *a;
            m_second = *b;
        }
    }
    for (qsizetype i = 0; m_anchorChars == 0 && i < m_prefix.size(); ++i) {
        const auto a = testFor(m_prefix.at(i));
        if (!a || text::rarity(m_prefix.at(i)) <= best) continue;
        best = text::rarity(m_prefix.at(i));
        m_anchorAt = i;
        m_first = *a;
    }
    if (m_anchorAt >= 0 && m_anchorChars == 0) m_anchorChars = 1;
    // Its characters have no case variants beyond those the comparison takes.
    m_literal = m_anchorChars > 0 && m_prefix == dialect;
    m_exactPrefix = std::all_of(m_prefix.begin(), m_prefix.end(), exact);

    // The items after the prefix that can be checked by hand. A run taken
    // many times must be followed by what it cannot take, so that taking all
    // of it is what the expression does too; the checks stop at the first
    // item that does not fit.
    if (m_anchorChars == 0 || dialect.contains(u'|')) return;
    for (const char* quantified : {")*", ")+", ")?", "){"})
        if (dialect.contains(QLatin1String(quantified))) return;
    qsizetype i = m_prefix.size();
    const qsizetype n = dialect.size();
    while (i < n) {
        const QChar c = dialect.at(i);
        if (c == u'(') {
            if (i + 1 < n && dialect.at(i + 1) == u'?') break;
            ++i;
            continue;
        }
        if (c == u')') {
            ++i;
            continue;
        }
        Step step;
        qsizetype next = i + 1;
        if (c == u'[') {
            const qsizetype close = dialect.indexOf(u']', i + 1);
            if (close < 0) break;
            const QStringView inside = QStringView(dialect).mid(i + 1, close - i - 1);
            if (inside == u"0-9")
                step.kind = Step::Digit;
            else if (inside.compare(u"\\u4e00-\\u9fa5", Qt::CaseInsensitive) == 0)
                step.kind = Step::Cjk;
            else
                break;
            next = close + 1;
        } else if (c == u'\\') {
            if (i + 1 >= n) break;
            const QChar e = dialect.at(i + 1);
            if (e == u's') {
                step.kind = Step::Space;
                next = i + 2;
            } else if (e == u'w') {
                step.kind = Step::Word;
                next = i + 2;
            } else if (e == u'u' && i + 5 < n) {
                bool ok = false;
                const uint code = dialect.mid(i + 2, 4).toUInt(&ok, 16);
                const auto t = ok ? testFor(QChar(char16_t(code))) : std::nullopt;
                if (!t) break;
                step.test = *t;
                next = i + 6;
            } else {
                break;
            }
        } else if (QStringLiteral("{}.*+?^$]").contains(c)) {
            break;
        } else {
            const auto t = testFor(c);
            if (!t) break;
            step.test = *t;
        }
        if (next < n) {
            const QChar q = dialect.at(next);
            if (q == u'?' || q == u'{') break;
            if (q == u'*' || q == u'+') {
                if (next + 1 < n && (dialect.at(next + 1) == u'?' || dialect.at(next + 1) == u'+'))
                    break;
                step.many = true;
                step.optional = q == u'*';
                ++next;
            }
        }
        m_steps.push_back(step);
        i = next;
    }
    // Cut the checks after a run whose end is not certain: one that may stop
    // on a character the items after it could also take.
    auto overlaps = [](const Step& a, const Step& b) {
        if (a.kind == Step::Char || b.kind == Step::Char) {
            const Step& ch = a.kind == Step::Char ? a : b;
            const Step& other = a.kind == Step::Char ? b : a;
            const char16_t v = ch.test.value;
            return other.holds(v) || other.holds(char16_t(v & ~ch.test.mask));
        }
        if (a.kind == b.kind) return true;
        const auto pair = [&](Step::Kind x, Step::Kind y) {
            return (a.kind == x && b.kind == y) || (a.kind == y && b.kind == x);
        };
        return pair(Step::Digit, Step::Word);
    };
    for (size_t s = 0; s < m_steps.size(); ++s) {
        if (!m_steps[s].many) continue;
        bool clear = true;
        for (size_t t = s + 1; t < m_steps.size(); ++t) {
            if (overlaps(m_steps[s], m_steps[t])) clear = false;
            if (!m_steps[t].optional) break;
        }
        if (!clear) {
            m_steps.resize(s + 1);
            break;
        }
    }
}

qsizetype PatternScan::nextStart(QStringView subject, qsizetype from) const {
    const qsizetype n = m_prefix.size();
    qsizetype at = m_anchorChars == 2
                       ? text::findPair(subject, from + m_anchorAt, m_first, m_second)
                       : text::findChar(subject, from + m_anchorAt, m_first);
    while (at >= 0) {
        const qsizetype start = at - m_anchorAt;
        if (start + n > subject.size()) return -1;
        const QStringView here = subject.mid(start, n);
        if (m_exactPrefix ? here == m_prefix : here.compare(m_prefix, Qt::CaseInsensitive) == 0)
            return start;
        at = m_anchorChars == 2 ? text::findPair(subject, at + 1, m_first, m_second)
                                : text::findChar(subject, at + 1, m_first);
    }
    return -1;
}

bool PatternScan::stepsPass(QStringView subject, qsizetype at) const {
    const char16_t* s = subject.utf16();
    const qsizetype size = subject.size();
    for (const Step& step : m_steps) {
        qsizetype taken = 0;
        while (at < size && step.holds(s[at])) {
            ++at;
            ++taken;
            if (!step.many) break;
        }
        if (taken == 0 && !step.optional) return false;
    }
    return true;
}

void PatternScan::forEachMatch(const QString& subject,
                               const std::function<void(const QRegularExpressionMatch&)>& f) const {
    if (!m_pattern.isValid()) return;
    const QRegularExpression& re = m_pattern.regex();
    if (m_anchorChars == 0) {
        auto it = re.globalMatch(subject);
        while (it.hasNext())
            f(it.next());
        return;
    }
    const QStringView all(subject);
    qsizetype start = nextStart(all, 0);
    // A text that lacks what every match holds is not searched further.
    if (start < 0 || (!m_required.isEmpty() && text::indexOf(all, m_required, start) < 0)) return;
    const qsizetype first = start;
    bool checked = false;
    while (start >= 0) {
        if (stepsPass(all, start + m_prefix.size())) {
            // The expression checks the text from where its search starts
            // once; here that is done once, before it first runs.
            if (!checked) {
                if (text::firstInvalidUtf16(all, first) >= 0) return;
                checked = true;
            }
            const QRegularExpressionMatch m =
                re.match(subject, start, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption |
                             QRegularExpression::DontCheckSubjectStringMatchOption);
            if (m.hasMatch()) {
                f(m);
                start = nextStart(all, qMax(m.capturedEnd(0), start + 1));
                continue;
            }
        }
        start = nextStart(all, start + 1);
    }
}

int PatternScan::count(const QString& subject) const {
    int n = 0;
    if (!m_literal || !m_pattern.isValid()) {
        forEachMatch(subject, [&n](const QRegularExpressionMatch&) { ++n; });
        return n;
    }
    const QStringView all(subject);
    qsizetype start = nextStart(all, 0);
    if (start < 0 || text::firstInvalidUtf16(all, start) >= 0) return 0;
    for (; start >= 0; start = nextStart(all, start + m_prefix.size()))
        ++n;
    return n;
}
