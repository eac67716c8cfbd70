/*
 * Builds the pacing group box: a heading, then one millisecond spin box per engine group in the
 * order engines() gives, plus a back-off minutes box, a help text and a save button, all placed by
 * fixed geometry. The boxes are kept in m_intervals keyed by group name, and those keys are also
 * the names load() reads and save() writes. The constructor calls load() once all boxes exist, and
 * save() hands the figures to the config file and then to the shared Pacer.
 */
#include "window/pacingpage.h"

#include "app/paths.h"
#include "keyword/requests.h"
#include "services/pacing.h"
#include "services/slottable.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Page geometry in pixels, as the other pages of the window.
constexpr int LeftColumn = 12;
constexpr int CaptionWidth = 90;
constexpr int BoxWidth = 110;
constexpr int RowHeight = 28;
constexpr int RightColumn = 318;
// With these figures the right column is 589 - 318 - 12 = 259 pixels wide.
constexpr int RightWidth = 589 - RightColumn - 12;

// The caption of an engine group: the keyword tab's name of the engine when
// it has one, else the name the rank boxes give the service, else the
// group's own name.
QString captionOf(const QString& engine) {
    // Keyword engines are numbered from 1 to EngineCount inclusive, and the first engine whose
    // service maps to this group gives the caption.
    for (int k = 1; k <= keyword::EngineCount; ++k)
        if (services::engineOf(keyword::engine(k).service) == engine)
            return keyword::engine(k).caption;
    // Only these two groups have a fixed caption when no keyword engine maps to them; any other
    // group falls back to its raw name.
    if (engine == QLatin1String("alexa")) return QStringLiteral("Alexa");
    if (engine == QLatin1String("chinarank")) return QStringLiteral("ChinaRank");
    return engine;
}

} // namespace

// Gathers every service the site slots, PageRank and the keyword engines use, maps each to its
// engine group, and keeps each non-empty group once, at its first appearance. Services that map to
// the same group therefore share one box, and a service with no group gets none.
QStringList PacingPage::engines() {
    QStringList services;
    for (const site::SiteSlot& s : site::slotTable())
        services.append(QString::fromLatin1(s.name));
    services.append(QStringLiteral("pagerank"));
    for (int k = 1; k <= keyword::EngineCount; ++k)
        services.append(keyword::engine(k).service);
    QStringList out;
    for (const QString& service : std::as_const(services)) {
        const QString engine = services::engineOf(service);
        if (!engine.isEmpty() && !out.contains(engine)) out.append(engine);
    }
    return out;
}

PacingPage::PacingPage(QWidget* parent) : QGroupBox(QStringLiteral("查询节奏"), parent) {
    setObjectName(QStringLiteral("framPacing"));
    // Rows start at y 26 and step by RowHeight. The heading sits at 26, the first engine at 54 and
    // the second at 82.
    int y = 26;
    auto* heading = new QLabel(QStringLiteral("同一搜索引擎两次请求的最小间隔："), this);
    heading->setGeometry(LeftColumn, y, CaptionWidth + BoxWidth + 80, 22);
    y += RowHeight;
    for (const QString& engine : engines()) {
        auto* caption = new QLabel(captionOf(engine), this);
        caption->setGeometry(LeftColumn, y, CaptionWidth, 24);
        auto* box = new QSpinBox(this);
        box->setObjectName(QStringLiteral("interval_") + engine);
        // Zero is allowed and means the request does not wait, as the help text says.
        box->setRange(0, services::PacingSettings::MaxIntervalMs);
        box->setSingleStep(100);
        box->setSuffix(QStringLiteral(" 毫秒"));
        box->setAccessibleName(captionOf(engine) + QStringLiteral("请求间隔"));
        box->setGeometry(LeftColumn + CaptionWidth, y, BoxWidth, 24);
        caption->setBuddy(box);
        // QMap iterates in key order, so load() and save() walk the groups alphabetically, while
        // the layout follows the order of engines().
        m_intervals.insert(engine, box);
        y += RowHeight;
    }

    auto* backOffCaption = new QLabel(QStringLiteral("被拦截后暂停："), this);
    // The back-off row shares the heading's y of 26, at the top of the right column.
    backOffCaption->setGeometry(RightColumn, 26, 110, 24);
    m_backOff = new QSpinBox(this);
    m_backOff->setObjectName(QStringLiteral("backoffMinutes"));
    m_backOff->setRange(0, services::PacingSettings::MaxBackOffMinutes);
    m_backOff->setSuffix(QStringLiteral(" 分钟"));
    m_backOff->setAccessibleName(QStringLiteral("被拦截后暂停的分钟数"));
    m_backOff->setGeometry(RightColumn + 110, 26, 100, 24);
    backOffCaption->setBuddy(m_backOff);

    auto* help =
        new QLabel(QStringLiteral("搜索引擎怀疑是自动查询时，会返回验证页面或拒绝请求，"
                                  "结果显示为“被拦截”。此后在设定的时间内不再向该搜索引擎发送请求，"
                                  "结果显示为“暂停至 时:分”。间隔为 0 时请求不等待。"),
                   this);
    help->setObjectName(QStringLiteral("lblPacingHelp"));
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height comes from heightForWidth, so the wrapped text fits the fixed width without
    // clipping.
    help->setGeometry(RightColumn, 62, RightWidth, help->heightForWidth(RightWidth));

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("cmdSavePacing"));
    m_save->setGeometry(RightColumn, 274, 110, 28);
    connect(m_save, &QPushButton::clicked, this, &PacingPage::save);
    load();
}

void PacingPage::load() {
    const services::PacingSettings s = services::PacingSettings::load(paths::configPath());
    for (auto it = m_intervals.cbegin(); it != m_intervals.cend(); ++it)
        it.value()->setValue(s.intervalMs(it.key()));
    m_backOff->setValue(s.backOffMinutes);
}

void PacingPage::save() {
    services::PacingSettings s;
    for (auto it = m_intervals.cbegin(); it != m_intervals.cend(); ++it)
        if (it.value()->value() > 0) s.intervalsMs.insert(it.key(), it.value()->value());
    s.backOffMinutes = m_backOff->value();
    s.save(paths::configPath(), m_intervals.keys());
    // Every query from now on goes by them.
    services::Pacer::instance().reloadSettings();
}
