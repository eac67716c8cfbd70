#pragma once

#include "lookup/lookupquery.h"
#include "ui/toolhost.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The phone/IP location tab (container Frame1(2)): one value typed, looked up
// by lookup::LookupQuery on Inet1(18), its answer shown in the result box. The
// input and the button are locked while a lookup runs.
class LookupPanel : public QFrame, public ToolPanel {
    Q_OBJECT
public:
    // The host's slot that carries the lookup.
    static constexpr int SlotIndex = lookup::LookupQuery::SlotIndex;

    explicit LookupPanel(ToolHost* host, QWidget* parent = nullptr);

    // Starts a lookup of the typed value (the button and Enter in the input).
    void lookUp();

    lookup::LookupQuery* query() const { return m_query; }

    QLineEdit* input() const { return m_input; }
    QPushButton* queryButton() const { return m_queryButton; }
    QPlainTextEdit* resultBox() const { return m_result; }

private:
    void buildUi();
    void onStarted();
    void finish(const QString& text, bool focusInput);
    void setInputEnabled(bool enabled);

    ToolHost* m_host;
    lookup::LookupQuery* m_query = nullptr;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_queryButton = nullptr;
    QPlainTextEdit* m_result = nullptr;
};
