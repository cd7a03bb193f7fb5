#pragma once
// The base of a working screen. formShow() brings the screen up to date (lists re-read,
// fields reset, focus placed); it runs each time the screen is shown: by the shell on every
// embed and page selection, and when a test or a caller shows the widget itself.
#include <QWidget>

class ScreenBase : public QWidget {
    Q_OBJECT
public:
    explicit ScreenBase(QWidget* parent = nullptr);

    virtual void formShow() {}

    // The shell's entry on every embed and page selection: shows and raises w, runs
    // formShow() exactly once (also when w was visible already), then selects the page of the
    // screen's tab control (page < 0: keeps the current one), so a page chosen from the menu
    // wins over the first page formShow() may turn to. Other widgets are shown and paged alike.
    static void showEmbedded(QWidget* w, int page = -1);

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shellShowing = false;
};
