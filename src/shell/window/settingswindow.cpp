/*
 * Builds and runs the settings dialog: a tab strip whose indexes match the widgets in m_frames,
 * two group boxes built here for the frequent-address list and the clean-up list, and two pages
 * added behind further tabs. The frequent list changes only in the widget until Save writes it to
 * the config file and the host reloads. The default address and the clean-up removals are written
 * at once. The clean-up list is refilled from the config file on every tab change, so items
 * dropped from it by a double click come back then. Closing by button, Esc or title bar offers to
 * save when the shown list differs from the stored one.
 */
#include "window/settingswindow.h"

#include "app/addresses.h"
#include "app/dialogs.h"
#include "app/paths.h"
#include "ui/layout.h"
#include "ui/toolhost.h"
#include "window/pacingpage.h"
#include "window/proxypage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <array>

namespace {

// Text put back in the address box after each add, with the cursor at its end.
const QString NewAddressStart = QStringLiteral("www.");

// Window and frame geometry in pixels.
constexpr int Margin = 8;
constexpr int FrameWidth = 589;
constexpr int FrameHeight = 318;
constexpr int LeftColumn = 12;
constexpr int LeftWidth = 290;
constexpr int RightColumn = 318;
// 259 pixels: the right column runs from x 318 to 12 pixels short of the frame's right edge (589 -
// 318 - 12).
constexpr int RightWidth = FrameWidth - RightColumn - 12;

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A help text in the right column; returns the y below it.
int helpLabel(QWidget* parent, const QString& name, const QString& text, int y) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height comes from the text wrapped at the fixed column width, so a longer text pushes
    // the next label down; the 10 added to the result leaves a gap between labels.
    const int h = l->heightForWidth(RightWidth);
    l->setGeometry(RightColumn, y, RightWidth, h);
    return y + h + 10;
}

} // namespace

SettingsWindow::SettingsWindow(ToolHost* host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("frmSet"));
    setWindowTitle(QStringLiteral("设置中心"));
    // The dialog is destroyed after it closes, so each opening needs a new SettingsWindow and no
    // pointer to it should be kept past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(layout::px(9315), layout::px(5835));
    buildUi();
    // Centres the window on the primary screen's available area; with no screen it stays where Qt
    // places it.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Load: the first frame in front, the typed-address completion, the list
    // and the clean-up list.
    showFrame(0);
    // Site names from the config file's sections, deduplicated in first-seen order, feed a
    // case-insensitive completer on the address box.
    QStringList seen;
    for (const QString& site : addresses::siteSections(paths::configPath()))
        if (!seen.contains(site)) seen.append(site);
    m_completer = new QCompleter(seen, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_address->setCompleter(m_completer);
    m_address->setFocus();
    // end(false) moves the cursor to the end without selecting the text.
    m_address->end(false);
    loadList();
    fillCleanupList();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::buildUi() {
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabStrip1"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->addTab(QStringLiteral("常用查询"));
    m_tabs->addTab(QStringLiteral("整理查询记录"));
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(Margin, Margin, width() - 2 * Margin, tabHeight);
    m_tabPane = new QFrame(this);
    m_tabPane->setObjectName(QStringLiteral("tabPane"));
    m_tabPane->setFrameShape(QFrame::StyledPanel);
    // The pane starts one pixel above the tab strip's bottom so its border sits under the tabs;
    // lower() keeps it behind the frames placed over it.
    const int paneTop = Margin + tabHeight - 1;
    m_tabPane->setGeometry(Margin, paneTop, width() - 2 * Margin, height() - paneTop - Margin);
    m_tabPane->lower();

    const QStringList titles{QStringLiteral("常用查询"), QStringLiteral("整理查询记录")};
    std::array<QGroupBox*, 2> frames{};
    // The two group boxes enter m_frames first, so indexes 0 and 1 match the first two tabs;
    // addPage then appends each page together with its tab, keeping the two in step.
    for (int i = 0; i < 2; ++i) {
        auto* frame = new QGroupBox(titles[i], this);
        frame->setObjectName(layout::indexedName("Frame1", i));
        // Every frame sits 8 pixels inside the pane at the same spot; showFrame decides which one
        // is visible.
        frame->setGeometry(Margin + 8, paneTop + 8, FrameWidth, FrameHeight);
        frames[size_t(i)] = frame;
        m_frames.append(frame);
    }
    buildAddressFrame(frames[0]);
    buildCleanupFrame(frames[1]);
    // addPage copies the rectangle of m_frames[0], so it must run after the group boxes exist.
    addPage(QStringLiteral("查询节奏"), new PacingPage(this));
    addPage(QStringLiteral("代理"), new ProxyPage(this));

    // Each tab change shows the matching frame and reloads the clean-up list from the config file,
    // undoing any double-click removals made without cleaning.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        showFrame(index);
        fillCleanupList();
    });
    // A click on the tab already shown refreshes the clean-up list too.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // currentChanged is not emitted for the tab already current, hence this separate refresh.
        if (index == m_tabs->currentIndex()) fillCleanupList();
    });
}

void SettingsWindow::buildAddressFrame(QGroupBox* frame) {
    m_address = new QLineEdit(frame);
    m_address->setObjectName(QStringLiteral("Text1"));
    // The box is 220 wide; the 64-wide add button at x 238 ends flush with the list's right edge,
    // 6 pixels from the box.
    m_address->setGeometry(LeftColumn, 26, LeftWidth - 70, 26);
    m_address->setAccessibleName(QStringLiteral("要添加的网址"));
    m_addButton = button(frame, "cmdAdd", QStringLiteral("添加"));
    m_addButton->setGeometry(LeftColumn + LeftWidth - 64, 26, 64, 26);
    // Enter anywhere in the window adds the typed address.
    m_addButton->setDefault(true);

    m_list = new QListWidget(frame);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setGeometry(LeftColumn, 60, LeftWidth, 206);
    // Single selection lets selectedRow treat the first selected item as the only one.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("常用网址"));

    m_removeButton = button(frame, "cmdRemove", QStringLiteral("移除选中"));
    m_removeButton->setGeometry(LeftColumn, 274, 86, 28);
    m_setDefaultButton = button(frame, "cmdSet", QStringLiteral("选中项设为默认"));
    m_setDefaultButton->setGeometry(LeftColumn + 90, 274, 110, 28);
    m_saveButton = button(frame, "cmdSave", QStringLiteral("保存现有网址"));
    m_saveButton->setGeometry(RightColumn, 274, 110, 28);
    m_exitButton = button(frame, "Command2", QStringLiteral("退出"));
    // 589 - 12 - 80 = 497, leaving the same 12-pixel margin as the left column.
    m_exitButton->setGeometry(FrameWidth - 12 - 80, 274, 80, 28);

    // Each helpLabel call returns the y for the next, so the four texts stack down the right
    // column in order.
    int y = 26;
    y = helpLabel(frame, QStringLiteral("Label2"),
                  QStringLiteral("将经常查询的网址添加并保存，将更方便日后查询。"), y);
    y = helpLabel(frame, QStringLiteral("Label3"),
                  QStringLiteral("要添加一个新的网址，请在左侧文本框中输入网址，"
                                 "并点击添加按钮或按下回车键。"),
                  y);
    y = helpLabel(frame, QStringLiteral("Label4"),
                  QStringLiteral("要编辑现有的网址，请在左侧列表中双击要编辑的网址，"
                                 "并在弹出的对话框中进行编辑，然后按下回车键。"),
                  y);
    helpLabel(frame, QStringLiteral("Label5"),
              QStringLiteral("要移除某个网址，请在左侧列表中选中要移除的网址，"
                             "并点击“移除选中”按钮。"),
              y);

    connect(m_addButton, &QPushButton::clicked, this, &SettingsWindow::onAddClicked);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &SettingsWindow::editSelected);
    connect(m_removeButton, &QPushButton::clicked, this, &SettingsWindow::onRemoveClicked);
    connect(m_setDefaultButton, &QPushButton::clicked, this, &SettingsWindow::onSetDefaultClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsWindow::onSaveClicked);
    // Exit goes through close(), so closeEvent asks about unsaved changes.
    connect(m_exitButton, &QPushButton::clicked, this, &SettingsWindow::close);
}

void SettingsWindow::buildCleanupFrame(QGroupBox* frame) {
    m_cleanupList = new QListWidget(frame);
    m_cleanupList->setObjectName(QStringLiteral("List2"));
    m_cleanupList->setGeometry(LeftColumn, 26, LeftWidth, 276);
    m_cleanupList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cleanupList->setAccessibleName(QStringLiteral("可清理的网址"));

    m_cleanButton = button(frame, "cmdClr", QStringLiteral("开始清理"));
    // The button spans the right column's full width; its help texts start at y 96, below its
    // 56-pixel height plus a gap.
    m_cleanButton->setGeometry(RightColumn, 26, RightWidth, 56);
    QFont big = layout::bold(m_cleanButton->font());
    big.setPointSizeF(14);
    m_cleanButton->setFont(big);

    const int y = helpLabel(frame, QStringLiteral("Label1(0)"),
                            QStringLiteral("左侧列表是您近期查询并且并没有添加到常用查询里的网址。"
                                           "这些网址可能是您并不关注的。因此，你可以将他们的查询"
                                           "记录删除。其实，这些记录只占用不到1M甚至更小的空间。"),
                            96);
    helpLabel(frame, QStringLiteral("Label1(1)"),
              QStringLiteral("要想在左侧列表中保留某网址的查询结果，请双击要保留的项，将其从列表中"
                             "移除，那么在整理的过程中，这个网址的记录将会保留下来。"),
              y);

    // A double click only takes the site out of the shown list; nothing is written, so the next
    // refill brings it back.
    connect(m_cleanupList, &QListWidget::itemDoubleClicked, this, &SettingsWindow::keepSelected);
    connect(m_cleanButton, &QPushButton::clicked, this, &SettingsWindow::onCleanClicked);
}

void SettingsWindow::addPage(const QString& title, QWidget* page) {
    m_tabs->addTab(title);
    page->setParent(this);
    // Pages take frame 0's rectangle and stay hidden until showFrame picks their index.
    page->setGeometry(m_frames[0]->geometry());
    page->hide();
    m_frames.append(page);
}

void SettingsWindow::showFrame(int index) {
    // Only the frame at index stays visible and is raised; an index outside m_frames hides them
    // all, since value() gives null and nothing is raised.
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        m_frames[i]->setVisible(i == index);
    if (QWidget* frame = m_frames.value(index)) frame->raise();
}

void SettingsWindow::selectTab(int index) {
    // setCurrentIndex emits currentChanged, whose handler shows and refills, only when the index
    // changes; for the current tab those two steps run here instead.
    if (m_tabs->currentIndex() == index) {
        showFrame(index);
        fillCleanupList();
    } else {
        m_tabs->setCurrentIndex(index);
    }
}

QString SettingsWindow::readFrequentUrls() const {
    return addresses::storedList(paths::configPath());
}

void SettingsWindow::loadList() {
    m_list->clear();
    m_list->addItems(addresses::frequent(paths::configPath()));
}

QStringList SettingsWindow::entries() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->item(i)->text());
    return out;
}

// -1 when nothing is selected; every caller returns early on it.
int SettingsWindow::selectedRow(const QListWidget* list) const {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

bool SettingsWindow::frequentListChanged() const {
    // The shown entries joined with '|' are compared with the stored text as a whole, so a change
    // of order, text or count is a change.
    return entries().join(u'|') != readFrequentUrls();
}

void SettingsWindow::onAddClicked() {
    // The typed text and each entry both go through typedAddress before comparing, so an address
    // that normalizes the same as a listed one is not added again; the box is reset either way.
    const QString a = addresses::typedAddress(m_address->text());
    bool listed = false;
    for (const QString& entry : entries())
        if (addresses::typedAddress(entry) == a) listed = true;
    m_address->setText(NewAddressStart);
    m_address->end(false);
    if (!listed) m_list->addItem(a);
}

void SettingsWindow::editSelected() {
    const int row = selectedRow(m_list);
    if (row < 0) return;
    QString answer;
    // A cancelled dialog or an empty answer leaves the entry as it was; the new text is stored as
    // typed, without typedAddress or a duplicate check.
    if (!dialogs::input(QStringLiteral("输入新的网址，并点击确定或按回车键"),
                        QStringLiteral("编辑"), m_list->item(row)->text(), &answer, this))
        return;
    if (answer.isEmpty()) return;
    m_list->item(row)->setText(answer);
}

void SettingsWindow::onRemoveClicked() {
    const int row = selectedRow(m_list);
    if (row < 0) return;
    delete m_list->takeItem(row);
    if (m_list->count() == 0) return;
    // The row above the removed one is selected, or the new first row: removing row 3 of 5 selects
    // row 2, removing row 0 selects the former row 1.
    const int next = row > 0 ? row - 1 : 0;
    m_list->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
}

void SettingsWindow::onSetDefaultClicked() {
    const int row = selectedRow(m_list);
    if (row < 0) return;
    // Written to the config file at once, apart from Save.
    addresses::saveDefault(m_list->item(row)->text(), paths::configPath());
}

void SettingsWindow::onSaveClicked() {
    // An empty list is never written; after a write the host, when there is one, reloads its
    // addresses.
    if (m_list->count() == 0) return;
    addresses::saveFrequent(entries(), paths::configPath());
    if (m_host) m_host->reloadAddresses();
}

void SettingsWindow::fillCleanupList() {
    m_cleanupList->clear();
    // The candidates come from the config file, not from the unsaved list in the other frame.
    m_cleanupList->addItems(addresses::cleanupCandidates(paths::configPath()));
}

void SettingsWindow::keepSelected() {
    const int row = selectedRow(m_cleanupList);
    if (row < 0) return;
    delete m_cleanupList->takeItem(row);
}

void SettingsWindow::onCleanClicked() {
    // Every site still listed has its records removed from the config file; the list is not
    // cleared, and the message appears even when it was empty.
    for (int i = 0; i < m_cleanupList->count(); ++i)
        addresses::removeSite(m_cleanupList->item(i)->text(), paths::configPath());
    dialogs::message(QStringLiteral("清理完成！"), QString(), 0, dialogs::Icon::Information, this);
}

void SettingsWindow::reject() {
    close();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // The question is asked only when the shown list differs from the stored one; answering no
    // drops the edits, and the close is accepted either way.
    if (frequentListChanged() &&
        dialogs::question(QStringLiteral("最近的改动尚未保存，要现在保存吗？"), QString(), this))
        onSaveClicked();
    event->accept();
}
