#pragma once

#include "keyword/rank.h"
#include "keyword/rankquery.h"
#include "ui/toolhost.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
namespace net {
class SlotGroup;
} // namespace net

// The keyword-ranking tab (framKeywords): a keyword, a page range, the
// results per page and up to seven engines; each ticked engine pages through
// its results on its own transfer slot inetKeyWord(k) until its status label
// shows the site's rank or that the site was not found. The inputs are kept
// per site in config.ini.
class KeywordPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    explicit KeywordPanel(ToolHost* host, QWidget* parent = nullptr);
    ~KeywordPanel() override;

    // The query button while the tab is shown: check the inputs, store them
    // for the site and send the first request of every ticked engine.
    void runQuery() override;
    // Entering the tab: the page lists refilled, the site's settings loaded,
    // the choose-all box centred.
    void activated() override;
    // The address changed while the tab is shown: the site's settings loaded.
    void addressChanged() override;

    // Fills the inputs from the stored settings of the address's site.
    void loadKeywordSettings();

    QComboBox* keywordBox() const { return m_keywords; }
    QComboBox* firstPageBox() const { return m_from; }
    QComboBox* lastPageBox() const { return m_to; }
    QComboBox* perPageBox() const { return m_read; }
    QCheckBox* chooseAllBox() const { return m_chooseAll; }
    // Engine box i (0 Baidu ... 6 Bing; 7 the tip box).
    QCheckBox* engineBox(int i) const;
    // Status box and status label of engine box i (0 to 6).
    QFrame* statusBox(int i) const;
    QLabel* statusLabel(int i) const;
    // The result page a click on status i opens; empty until the site is found.
    QString resultLink(int i) const;
    // The transfer slots inetKeyWord(1) to (7), created afresh by each query.
    net::SlotGroup* keywordSlots() const { return m_slots; }
    // The query state of engine k (1 to 7).
    const keyword::EngineState& engineState(int k) const;
    QString currentKeyword() const;
    QString currentSiteKey() const;
    // Whether engine k is still paging.
    bool isRunning(int k) const;

    // Transfer time-out of the keyword slots, kept across their re-creation.
    void setTransferTimeoutMs(int ms);

    // Status colours.
    static const QColor Pending; // grey: paging, not found, failed
    static const QColor Found;   // black

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void fillPageLists();
    void setStatus(int i, const QString& text, const QColor& colour);
    // Shows engine k's status as the query reports it.
    void showEngine(int k);
    void onEngineToggled();
    void onChooseAllToggled(bool checked);
    keyword::EngineTicks engineTicks() const;

    ToolHost* m_host;
    QComboBox* m_keywords = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QComboBox* m_read = nullptr;
    QCheckBox* m_chooseAll = nullptr;
    std::array<QCheckBox*, 8> m_engineBoxes{};
    std::array<QFrame*, 8> m_statusBoxes{};
    std::array<QLabel*, keyword::EngineCount> m_statusLabels{};
    net::SlotGroup* m_slots = nullptr;
    keyword::RankQuery* m_query = nullptr;
};
