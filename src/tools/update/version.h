#pragma once

#include <QString>

#include <array>
#include <optional>

namespace update {

// What the update server's version file says against the running version.
enum class VersionOutcome {
    Unreachable, // empty, or too long to be a version (an error page, say)
    Current,     // the same or an older version, or no usable version text
    Newer,
};

// The running program's version as major.minor.revision.
QString runningVersion();

// Compares the server's version text with the running one ("1.0.0"). The
// parts are compared as numbers from the left, each read only when the
// comparison gets to it; a part that is needed but missing or not a number
// means no new version.
VersionOutcome compareVersion(const QString& serverText, const QString& running);

// A version written exactly as major.minor.revision, each part one to nine
// digits; nothing for any other text. Releases are judged by this form.
std::optional<std::array<int, 3>> parseVersion(const QString& text);

// True when release is such a version and greater than running.
bool isGreaterVersion(const QString& release, const QString& running);

} // namespace update
