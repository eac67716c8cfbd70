#include "text/pattern.h"

QString Pattern::translate(const QString& p) {
    QString out;
    out.reserve(p.size() + 8);
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c != u'\\' || i + 1 >= p.size()) {
            out += c;
            continue;
        }
        const QChar next = p[i + 1];
        if (next == u'u' && i + 5 < p.size()) {
            bool ok = false;
            p.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QStringLiteral("\\x{") + p.mid(i + 2, 4) + u'}';
                i += 5;
                continue;
            }
        }
        // Keep any other escape pair whole so "\\u0041" stays a backslash and text.
        out += c;
        out += next;
        // Stepping over the escaped character keeps it from starting an escape of its own.
        ++i;
    }
    return out;
}

// Only case is ignored; the library's defaults give the dialect's "." and ASCII "\w".
Pattern::Pattern(const QString& dialectPattern)
    : m_re(translate(dialectPattern), QRegularExpression::CaseInsensitiveOption) {}

QList<QRegularExpressionMatch> Pattern::matches(const QString& subject) const {
    QList<QRegularExpressionMatch> out;
    if (!m_re.isValid()) return out;
    auto it = m_re.globalMatch(subject);
    while (it.hasNext())
        out.append(it.next());
    return out;
}

QStringList Pattern::matchTexts(const QString& subject) const {
    // Group 0 is the whole match.
    return captures(subject, 0);
}

QStringList Pattern::captures(const QString& subject, int group) const {
    QStringList out;
    if (!m_re.isValid()) return out;
    auto it = m_re.globalMatch(subject);
    while (it.hasNext())
        out.append(it.next().captured(group));
    return out;
}

int Pattern::count(const QString& subject) const {
    if (!m_re.isValid()) return 0;
    int n = 0;
    auto it = m_re.globalMatch(subject);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

bool Pattern::test(const QString& subject) const {
    return m_re.isValid() && m_re.match(subject).hasMatch();
}

qsizetype Pattern::firstPosition(const QString& subject) const {
    if (!m_re.isValid()) return -1;
    const auto m = m_re.match(subject);
    return m.hasMatch() ? m.capturedStart(0) : -1;
}

QString Pattern::replaceAll(const QString& subject, const QString& replacement) const {
    if (!m_re.isValid()) return subject;
    // The copy is needed because QString::replace changes the string it is called on.
    QString s = subject;
    return s.replace(m_re, replacement);
}
