#pragma once
// The update dialog: shows what an update source reports. The program's
// own source downloads nothing (core/web_site.h).
// One instance, created at start-up and reached through WebUpdateDlg.
#include "core/web_site.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

class TWebUpdateDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TWebUpdateDlg(QWidget *parent = nullptr);

    QLabel *Label1;             // "Downloading files:"
    QLabel *Filelbl;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;
    QLabel *Panel1;             // status

    void setSource(std::unique_ptr<WebUpdateSource> source) { m_source = std::move(source); }

    // Clears the cancel flag and runs the source (on activation).
    void startUpdate();
    void WebUpdate1FileProgress(const QString &file, qint64 size, qint64 position);
    void WebUpdate1Status(const QString &text, int kind);
    bool WebUpdate1Cancel();
    void WebUpdate1Success();
    void Button1Click();

    bool cancelled() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<WebUpdateSource> m_source;
    bool m_cancel = false;
};

extern TWebUpdateDlg *WebUpdateDlg;
