#pragma once

#include "text/number.h"

#include "app/ini.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

// The per-site history of every figure a site query finds, and the change
// against the previous query that is shown beside the figure.
namespace site {

// A figure's number: the leading number of its text (text/number.h).
using text::leadingNumber;

// A colour as plain red, green, blue.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr Rgb ColourBetter{255, 128, 128}; // light red
constexpr Rgb ColourWorse{0, 255, 0};      // green
constexpr Rgb ColourSame{128, 128, 128};   // grey

enum class ChangeState {
    Better,
    Worse,
    Same,
    OutOfRange, // difference outside the signed 32-bit range: nothing shown or stored
};

struct Change {
    ChangeState state = ChangeState::OutOfRange;
    QString caption; // "上升:35", "下降:2", "没有变化"; empty when out of range
    Rgb colour;
};

// The figure after the last "," of a history; the history itself when it has
// no ",".
QString lastFigure(const QString& history);

// The difference new - previous, rounded half to even; false when it does not
// fit a signed 32-bit integer.
bool figureDifference(const QString& value, const QString& previous, qint32* difference);

// The change of value against previous; lowerIsBetter for ranks where a
// smaller number is the better one.
Change judgeChange(const QString& value, const QString& previous, bool lowerIsBetter);

// Longest history kept before it is cut back to its last figure.
constexpr int HistoryCap = 200;

// The whole history step against the INI file at configPath: read the history
// of section/key, cut it back to its last figure when it is longer than the
// cap, judge value against the last figure, and append "," + value. When the
// difference is out of range nothing is written at all.
Change recordChange(const QString& configPath, const QString& section, const QString& key,
                    const QString& value, bool lowerIsBetter);
// recordChange without the write, for a caller that records several figures
// in one write (editIni): the change judged now, and the edit that cuts the
// history back and appends "," + value when it is applied; no edit when the
// difference is out of range.
struct JudgedFigure {
    Change change;
    std::optional<IniEdit> record;
};
JudgedFigure judgeFigure(const QString& configPath, const QString& section, const QString& key,
                         const QString& value, bool lowerIsBetter);

// recordChange for the figures of a query, which arrive close together: each is
// judged at once, and their histories are written to the file together (one
// lock, one replacement, one sync) when flush() is called, half a second after
// the first one that waits, or when the batch goes away. A query flushes
// before it judges against the file again.
class HistoryBatch : public QObject {
public:
    explicit HistoryBatch(QObject* parent = nullptr);
    ~HistoryBatch() override;

    Change record(const QString& configPath, const QString& section, const QString& key,
                  const QString& value, bool lowerIsBetter);
    void flush();
    bool isPending() const { return !m_edits.isEmpty(); }

    static constexpr int FlushDelayMs = 500;

private:
    QString m_configPath;
    QList<IniEdit> m_edits;
    QTimer m_timer;
};

// History keys of figures no site slot fills; the slots' keys are in the
// slot table.
namespace keys {
inline const QString ggPR = QStringLiteral("ggPR");
} // namespace keys

} // namespace site
