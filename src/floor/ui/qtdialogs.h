#pragma once

#include "app/dialogs.h"

// Shows the program's boxes as real dialogs; installed for its lifetime.
class QtDialogs : public dialogs::Backend {
public:
    QtDialogs();
    ~QtDialogs() override;

    dialogs::Answer show(const dialogs::Message& message) override;
    bool input(const dialogs::Input& input, QString* text) override;
    QString saveFileName(const dialogs::SaveFile& request) override;

private:
    dialogs::Backend* m_previous;
};
