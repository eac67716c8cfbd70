/*
 * Decides whether the update server offers a newer release by comparing version texts against the
 * build's own version. compareVersion() judges the raw text of the server's version file,
 * tolerating blanks around each part, while parseVersion() and isGreaterVersion() accept only the
 * exact major.minor.revision form. No state is shared; each function works on its arguments alone.
 */
#include "update/version.h"

#include <QStringList>

namespace update {

// The three build-time numbers joined with dots, for example "1.0.0", the same form that
// compareVersion() and parseVersion() read.
QString runningVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(TARNICK_VERSION_MAJOR)
        .arg(TARNICK_VERSION_MINOR)
        .arg(TARNICK_VERSION_PATCH);
}

namespace {

// A version part: digits only, blanks around it ignored (the file usually
// ends with a line break).
bool partNumber(const QStringList& parts, int i, qint64* value) {
    if (i >= parts.size()) return false;
    // Trimming lets "3\n" as the last part of the server's file read as 3.
    const QString p = parts[i].trimmed();
    if (p.isEmpty()) return false;
    for (const QChar c : p)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    *value = p.toLongLong(&ok);
    return ok;
}

} // namespace

VersionOutcome compareVersion(const QString& serverText, const QString& running) {
    // The length counts a trailing line break, so "1.0.0\n" (six characters) passes while a longer
    // answer such as an HTML page is Unreachable.
    if (serverText.isEmpty() || serverText.size() >= 10) return VersionOutcome::Unreachable;
    if (serverText == running) return VersionOutcome::Current;

    const QStringList server = serverText.split(QLatin1Char('.'));
    const QStringList mine = running.split(QLatin1Char('.'));
    // Parts past the third are never read. For "1.2.10" against "1.2.9", parts 0 and 1 tie and 10
    // > 9 gives Newer; "1.x.0" against "1.0.0" stops at the second part and gives Current.
    for (int i = 0; i < 3; ++i) {
        qint64 theirs = 0;
        qint64 ours = 0;
        if (!partNumber(server, i, &theirs) || !partNumber(mine, i, &ours))
            return VersionOutcome::Current;
        if (theirs > ours) return VersionOutcome::Newer;
        if (theirs < ours) return VersionOutcome::Current;
    }
    return VersionOutcome::Current;
}

std::optional<std::array<int, 3>> parseVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    // Nothing is trimmed here, so "1.0.0\n" has a last part "0\n" and is refused.
    if (parts.size() != 3) return {};
    std::array<int, 3> v{};
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts[i];
        // Nine digits stay below 2^31, so toInt() cannot overflow.
        if (p.isEmpty() || p.size() > 9) return {};
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        v[i] = p.toInt();
    }
    return v;
}

bool isGreaterVersion(const QString& release, const QString& running) {
    const auto r = parseVersion(release);
    const auto mine = parseVersion(running);
    // std::array compares element by element from the left: {1,10,0} > {1,2,3} because 10 > 2
    // decides it.
    return r && mine && *r > *mine;
}

} // namespace update
