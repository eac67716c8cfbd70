/*
 * Keeps per-site, comma-joined histories of figures in an INI file and judges each new figure
 * against the last one stored. judgeFigure reads the history and judges the figure, then returns
 * an edit without writing it. recordChange applies that edit at once. HistoryBatch holds edits for
 * one file and writes them together: when its timer fires, when the file changes, on flush or when
 * it is destroyed.
 */
#include "site/history.h"

#include "app/ini.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace site {

QString lastFigure(const QString& history) {
    const qsizetype comma = history.lastIndexOf(u',');
    // "12,15,20" gives "20"; a history without a comma, including "", is returned whole.
    return comma < 0 ? history : history.mid(comma + 1);
}

bool figureDifference(const QString& value, const QString& previous, qint32* difference) {
    // Both texts are read with leadingNumber. A difference that is infinite or NaN is refused
    // before any cast.
    const double d = leadingNumber(value) - leadingNumber(previous);
    if (!std::isfinite(d)) return false;
    // Round half to even, as the default floating-point rounding mode does.
    const double r = std::nearbyint(d);
    // The range is checked on the double, because converting an out-of-range double to qint32 is
    // undefined behaviour.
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
    // Widened to 64 bits so that negating the most negative qint32 cannot overflow.
    const qint64 magnitude = d < 0 ? -qint64(d) : qint64(d);
    if (d == 0) {
        c.state = ChangeState::Same;
        c.caption = QStringLiteral("没有变化");
        c.colour = ColourSame;
        return c;
    }
    // Example: a rank of 12 after 15 with lowerIsBetter gives d = -3, which is better: "上升:3" in
    // ColourBetter. A count that falls by 10 gives "下降:10" in ColourWorse.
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
                           // The cut is applied to the history read when the edit is applied,
                           // which can differ from the one judged. Example: a history of more than
                           // 200 characters ending in ",130" becomes "130," + value. A long
                           // history with no comma is kept whole.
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

// Writes whatever is still held, so no judged figure is lost when the batch goes away.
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
        // The timer starts only with the first held edit, so the batch is written 500 ms after its
        // first figure, not after its last.
        if (!m_timer.isActive()) m_timer.start();
    }
    return j.change;
}

void HistoryBatch::flush() {
    m_timer.stop();
    if (m_edits.isEmpty()) return;
    // The list is emptied before the write, so isPending() is false and a later record() starts a
    // new batch.
    const QList<IniEdit> edits = std::exchange(m_edits, {});
    editIni(edits, m_configPath);
}

} // namespace site
