#pragma once
// The one way the program talks to the user: every message box, question
// and input box, and the progress window, go through InteractionService.
//
// Interactive mode shows Qt dialogs (or whatever adapter is installed).
// Non-interactive mode shows nothing and never waits: it prints each box to
// standard error as "[kind] text -> answer" and gives the answer that is
// safe for that box, so an unattended run never destroys or discards data
// on its own:
//   - OK for a plain box;
//   - No (Cancel where offered) for a question;
//   - the default text for an input box;
//   unless the caller declared another safe answer for the box (an argument
//   of the box function, or a ScopedSafeAnswer around the call).
// The mode switches on by itself when there is no widget application, the
// Qt platform is "offscreen" or "minimal", or no screen adapter (the Qt
// dialogs, installed by the widgets layer) is there; it can be forced
// either way, but nothing is shown without an adapter. An adapter installed
// with setAdapter() counts as a screen.
//
// Beside the boxes the service carries the busy indicator (the hourglass),
// short notices that go away by themselves ("Saved!"), the editor of a
// report page's title and description, and the state of the Shift key.
//
// Tests queue answers (used in either mode, before anything is shown) and
// read the log of the boxes shown.
//
// No widgets in this header: GUI-free code calls it freely.
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// Results of the boxes (modal results).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 12;

enum class BoxKind {
    Error,        // error box with OK
    Information,  // information box with OK
    Question,     // the confirmation box: Yes/No, Yes/No/Cancel, Yes/No/Cancel/All
    Message,      // the program's own message box: OK, or Yes and No
    Input,        // a line of text
};

struct BoxRequest
{
    BoxKind kind = BoxKind::Information;
    QString text;
    QString caption;
    std::vector<int> buttons;  // results offered, in display order
    int defaultButton = mrNone;
    QString inputDefault;      // Input: the text the box starts with
};

struct BoxRecord
{
    BoxKind kind = BoxKind::Information;
    QString text;
    QString caption;
    int answer = mrNone;
    QString inputAnswer;       // Input: the text returned
    bool beeped = false;       // announced by a beep (sounded only on a screen)
};

// The script language's own boxes: the message box (BOX, QBOX), the value
// prompt (INPUT, GETNUM), the multiple choice (QUESTION) and the pop-up
// menu (MENU). Places are percentages of the screen (-1: centred); colours
// are 0x00BBGGRR (-1: the box's own).
enum class ScriptBoxKind { Message, ValuePrompt, Choice, PopupMenu };

struct ScriptBoxRequest
{
    ScriptBoxKind kind = ScriptBoxKind::Message;
    QStringList lines;         // Message: its text; Choice: the question
    int fontSize = 11;
    int color = -1;            // text (Message, prompt, question)
    int answerColor = -1;      // Choice: the answers
    bool button = true;        // the OK button is shown
    int left = -1, top = -1;
    int demoDelay = 0;         // Message: shown this long, without waiting
    int buttonDelay = 0;       // the OK button hidden this long
    bool beep = false;
    QString prompt;            // ValuePrompt
    QString current;           // ValuePrompt: the answer it starts with
    bool numeric = false;      // ValuePrompt: a numeric answer (narrower)
    int maxLength = 0;         // ValuePrompt: LEN, 0 for no limit
    QStringList answers;       // Choice
    int preselect = 0;         // Choice: 1-based, 0 none
    bool answerRequired = false; // Choice: without OK, a click on an answer closes
    QStringList captions;      // PopupMenu
};

struct ScriptBoxAnswer
{
    bool stopped = false;      // the user asked to stop the script (and said Yes)
    QString text;              // ValuePrompt: the answer
    int choice = 0;            // Choice, PopupMenu: 1-based, 0 none
    bool unattended = false;   // answered without a screen or a queued answer
};

struct ProgressState
{
    bool visible = false;
    QString caption;
    bool stopShown = false;
    int position = 0;          // 0..100
};

// What shows boxes on a screen: the Qt dialogs, or a test's fake.
class InteractionAdapter
{
public:
    virtual ~InteractionAdapter() = default;
    // Shows the box modally and returns the result of the button chosen.
    virtual int showBox(const BoxRequest &request) = 0;
    // Shows an input box; false when it was cancelled.
    virtual bool inputBox(const BoxRequest &request, QString &text) = 0;
    virtual void beep() = 0;
    // Shows, updates or hides the progress window.
    virtual void showProgress(const ProgressState &state) = 0;
    // The hourglass on (true) or back off.
    virtual void setBusy(bool) {}
    // Shows a notice without blocking; it goes away after `milliseconds`.
    virtual void showNotice(const QString &, int) {}
    // Offers a page's title and description for editing; true (texts
    // replaced) on OK.
    virtual bool editPageDescription(QString &, QString &) { return false; }
    // The Shift key is held at this moment.
    virtual bool shiftKeyDown() { return false; }
    // Shows a script's box; false when this adapter has none (the service
    // then answers as without a screen).
    virtual bool scriptBox(const ScriptBoxRequest &, ScriptBoxAnswer &) { return false; }
};

class InteractionService
{
public:
    enum class Mode { Automatic, Interactive, NonInteractive };

    static InteractionService &instance();

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    bool isInteractive() const;

    // An adapter that counts as a screen whatever the platform (a test's
    // fake); nullptr gives back the screen adapter. The service does not
    // own the adapter.
    void setAdapter(InteractionAdapter *adapter);
    // The program's own dialogs, used when there is a screen.
    void setScreenAdapter(InteractionAdapter *adapter);

    // Shows a box (or answers it without showing) and logs it. `declared` is
    // the caller's safe answer for a non-interactive run.
    int ask(const BoxRequest &request, std::optional<int> declared = {});
    // Input box: the text, or the default text when cancelled or unattended.
    QString input(const BoxRequest &request, bool *accepted = nullptr);
    // The beep that announces the next box: it sounds on a screen only, and
    // the log records it in either mode.
    void beep();
    // A script's box. Without a screen: a message is printed to standard
    // error; a prompt takes its current value, a choice its preselection, a
    // menu no choice. Queued answers come first: an input answer for a
    // prompt, a result for a choice or menu (the 1-based item, 0 none;
    // mrCancel - 100 stands for the user's stop).
    ScriptBoxAnswer scriptBox(const ScriptBoxRequest &request);
    // A beep that announces nothing (a script's BEEP); on a screen only.
    void sound();

    const ProgressState &progress() const { return m_progress; }
    void setProgress(const ProgressState &state);

    // The hourglass while work runs (nested calls count; see ScopedBusyIndicator).
    void setBusy(bool on);
    // A notice that goes away by itself; nothing without a screen.
    void showNotice(const QString &text, int milliseconds);
    // The title and description of a report page offered for editing;
    // false (texts kept) when not accepted or without a screen.
    bool editPageDescription(QString &title, QString &description);
    // Whether Shift is held; false without a screen.
    bool shiftKeyDown();

    // A run that stops because a question was answered No notes the
    // question here; the batch start reports it as a failure.
    void noteStopQuestion(const QString &question) { m_stopQuestion = question; }
    // The question noted last (empty: none), forgotten by this call.
    QString takeStopQuestion() { return std::exchange(m_stopQuestion, QString()); }

    // The queued answer that stands for the user stopping a script's box.
    static constexpr int kScriptBoxStop = -100;

    // Test support.
    void queueAnswer(int result);
    void queueInputAnswer(const QString &text);
    void clearQueuedAnswers();
    const std::vector<BoxRecord> &shownBoxes() const { return m_log; }
    // Error boxes shown (or answered) since the program started; the log
    // may drop old entries, this count never does.
    std::size_t errorCount() const { return m_errorCount; }
    void clearShownBoxes();

    // The answer a non-interactive run gives to a box, declared answers
    // included; exposed for the callers' own logs.
    int safeAnswer(const BoxRequest &request, std::optional<int> declared) const;

private:
    friend class ScopedSafeAnswer;
    InteractionService() = default;
    InteractionAdapter *adapter();
    void record(const BoxRequest &request, int answer, const QString &inputAnswer);

    Mode m_mode = Mode::Automatic;
    InteractionAdapter *m_adapter = nullptr;
    InteractionAdapter *m_screenAdapter = nullptr;
    int m_busyDepth = 0;
    std::deque<int> m_answers;
    std::deque<QString> m_inputAnswers;
    std::vector<BoxRecord> m_log;
    std::vector<int> m_scopedAnswers;
    ProgressState m_progress;
    bool m_pendingBeep = false;
    std::size_t m_errorCount = 0;
    QString m_stopQuestion;
};

// Declares the safe answer for the boxes shown while it lives, where the box
// offers that answer and its own caller declared none; the innermost wins.
// A script declares No for the save questions at exit this way.
class ScopedSafeAnswer
{
public:
    explicit ScopedSafeAnswer(int answer);
    ~ScopedSafeAnswer();
    ScopedSafeAnswer(const ScopedSafeAnswer &) = delete;
    ScopedSafeAnswer &operator=(const ScopedSafeAnswer &) = delete;
};

// The hourglass while it lives (also when an exception passes).
class ScopedBusyIndicator
{
public:
    ScopedBusyIndicator() { InteractionService::instance().setBusy(true); }
    ~ScopedBusyIndicator() { restore(); }
    ScopedBusyIndicator(const ScopedBusyIndicator &) = delete;
    ScopedBusyIndicator &operator=(const ScopedBusyIndicator &) = delete;
    // Takes the hourglass back before the end of the scope.
    void restore()
    {
        if (m_on)
            InteractionService::instance().setBusy(false);
        m_on = false;
    }

private:
    bool m_on = true;
};

// Text of a result for logs: "OK", "Cancel", "Yes", "No", "All".
QString modalResultName(int result);
