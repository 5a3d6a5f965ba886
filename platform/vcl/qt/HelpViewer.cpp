/*
 * Reads a table of help topics and shows their pages in a single window with a contents list, a
 * text search and a browser. WinHelp is the way in: except for HELP_QUIT it reads the table anew,
 * loads it into the window, and then opens a topic or runs a search. A search goes back to the
 * files and reads the text of each topic's page. The window deletes itself when closed, so it is
 * held by a QPointer, and the state and image functions first check that it exists. Whenever it is
 * raised, it attaches itself to the active modal window.
 */
#include "platform/vcl/qt/HelpViewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// The error code given to EInOutError when a file cannot be opened.
constexpr int kFileNotFound = 2;

// Binary mode leaves line ends as they are, which is why ParseTopicLine strips a trailing '\r'.
// The exception matters to the callers: WinHelp turns it into false, and SearchHelpTopics skips
// the page.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw rtl::EInOutError(kFileNotFound, "Cannot open help file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One line of the topic table: context, page and title, separated by tabs.
bool ParseTopicLine(const std::string& line, const std::filesystem::path& folder, THelpTopic& topic) {
    if (line.empty() || line[0] == ';') return false;
    // With the folder /help, a line of 12, pages/intro.html and Introduction gives context 12,
    // page /help/pages/intro.html and title Introduction. A line with fewer than two tabs is no
    // topic; further tabs stay in the title.
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) return false;
    // stoi throws when the context does not start with a number or does not fit an int; such a
    // line is skipped and the rest of the table still loads.
    try {
        topic.Context = std::stoi(line.substr(0, first));
    } catch (const std::exception&) {
        return false;
    }
    topic.Page = (folder / line.substr(first + 1, second - first - 1)).lexically_normal().string();
    topic.Title = line.substr(second + 1);
    if (!topic.Title.empty() && topic.Title.back() == '\r') topic.Title.pop_back();
    return true;
}

// The words a reader sees on a page, in lower case.
QString PageText(const std::string& page) {
    // Going through a document drops the markup, so a search does not match tag names or
    // attributes.
    QTextDocument document;
    document.setHtml(QString::fromUtf8(ReadWholeFile(page)));
    return document.toPlainText().toLower();
}

// An unknown context falls back to the first topic; null comes back only for an empty list. The
// pointer is into the caller's vector and lasts no longer than its elements.
const THelpTopic* TopicOfContext(const std::vector<THelpTopic>& topics, int context) {
    for (const THelpTopic& topic : topics)
        if (topic.Context == context) return &topic;
    return topics.empty() ? nullptr : &topics.front();
}

// Topics on the left (the contents, and a search over the pages' text), the
// page on the right.
class HelpWindow : public QWidget {
public:
    HelpWindow() {
        setWindowTitle("Ostrel RADIUS Server Help");
        resize(760, 520);
        auto* splitter = new QSplitter(this);
        tabs_ = new QTabWidget(splitter);
        contents_ = new QListWidget;
        tabs_->addTab(contents_, "Contents");
        tabs_->addTab(MakeSearchPage(), "Search");
        page_ = new QTextBrowser(splitter);
        page_->setOpenLinks(true);
        splitter->addWidget(tabs_);
        splitter->addWidget(page_);
        // The two widths add up to the 760 of the window.
        splitter->setSizes({270, 490});
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(splitter);
        QObject::connect(contents_, &QListWidget::currentRowChanged, this, [this](int row) {
            // The row is -1 when the list has no current item, as after it is cleared.
            if (row >= 0 && row < static_cast<int>(topics_.size())) ShowPage(topics_[row]);
        });
        // found_ exists only once MakeSearchPage has run, so this connection must come after the
        // tabs are built.
        QObject::connect(found_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0 && row < static_cast<int>(foundTopics_.size())) ShowPage(foundTopics_[row]);
        });
    }

    void Load(const std::string& helpFile, std::vector<THelpTopic> topics) {
        helpFile_ = helpFile;
        topics_ = std::move(topics);
        // Clearing and refilling the list can change the current row, which would open a page
        // before the caller has chosen one.
        const QSignalBlocker blocker(contents_);
        contents_->clear();
        for (const THelpTopic& topic : topics_) contents_->addItem(QString::fromStdString(topic.Title));
    }

    void ShowTopic(const THelpTopic& topic) {
        tabs_->setCurrentIndex(0);
        for (size_t i = 0; i < topics_.size(); ++i) {
            if (topics_[i].Page != topic.Page) continue;
            // The row is only marked here; with signals on, it would open its page as well, ahead
            // of ShowPage below.
            const QSignalBlocker blocker(contents_);
            contents_->setCurrentRow(static_cast<int>(i));
        }
        ShowPage(topic);
        Raise();
    }

    void ShowSearch(const std::string& key) {
        tabs_->setCurrentIndex(1);
        key_->setText(QString::fromStdString(key));
        Search();
        // An empty title_ means that no page has been opened yet. The first topic then fills the
        // browser, whether or not the search found anything; a page already open stays.
        if (title_.empty() && !topics_.empty()) ShowPage(topics_.front());
        Raise();
        key_->setFocus();
    }

    THelpWindowState State() const {
        THelpWindowState state;
        state.Visible = isVisible();
        state.Title = title_;
        state.SearchShown = tabs_->currentIndex() == 1;
        for (const THelpTopic& topic : foundTopics_) state.Found.push_back(topic.Title);
        // windowHandle is null until the native window has been made, hence the checks on own and
        // owner.
        QWindow* own = windowHandle();
        QWindow* owner = own ? own->transientParent() : nullptr;
        if (owner) state.Above = owner->title().toStdString();
        state.StaysOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Qt's rule: a modal window blocks every window but those that belong to it.
        QWidget* modal = QApplication::activeModalWidget();
        QWindow* blocking = modal && modal != this ? modal->windowHandle() : nullptr;
        state.Blocked = blocking && !(own && blocking->isAncestorOf(own, QWindow::IncludeTransients));
        return state;
    }

private:
    QWidget* MakeSearchPage() {
        auto* searchPage = new QWidget;
        auto* column = new QVBoxLayout(searchPage);
        column->addWidget(new QLabel("Type the words to look for:"));
        auto* row = new QHBoxLayout;
        key_ = new QLineEdit;
        auto* searchButton = new QPushButton("Search");
        row->addWidget(key_);
        row->addWidget(searchButton);
        column->addLayout(row);
        column->addWidget(new QLabel("Topics found:"));
        found_ = new QListWidget;
        column->addWidget(found_);
        QObject::connect(searchButton, &QPushButton::clicked, this, [this] { Search(); });
        QObject::connect(key_, &QLineEdit::returnPressed, this, [this] { Search(); });
        return searchPage;
    }

    void Search() {
        foundTopics_ = SearchHelpTopics(helpFile_, key_->text().toStdString());
        // Keeps the refill from opening a page; only a row chosen afterwards does.
        const QSignalBlocker blocker(found_);
        found_->clear();
        for (const THelpTopic& topic : foundTopics_) found_->addItem(QString::fromStdString(topic.Title));
    }

    void ShowPage(const THelpTopic& topic) {
        page_->setSource(QUrl::fromLocalFile(QString::fromStdString(topic.Page)));
        // Set only here, so the title is that of the topic last opened, also after the reader has
        // followed a link inside the page.
        title_ = topic.Title;
    }

    void Raise() {
        // Comes before show, so that a hidden window already has its owner when it appears.
        FollowModalWindow();
        show();
        raise();
        activateWindow();
    }

    // Asked for while a modal window runs (one that stays on top, say), the
    // help window belongs to it: it stands above it and takes input, where
    // the modal window blocks every other window.
    void FollowModalWindow() {
        QWidget* modal = QApplication::activeModalWidget();
        // The help window must not become its own owner.
        if (modal == this) modal = nullptr;
        QWindow* owner = modal ? modal->windowHandle() : nullptr;
        // Over a window that stays on top, it stays on top too.
        const bool onTop = modal && modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Forces the native window into being; without it windowHandle could be null on the next
        // line.
        winId();
        // Owner and layer are already right, so the window is spared a needless hide and show.
        if (windowHandle()->transientParent() == owner && windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
            return;
        // The window manager reads whom a window belongs to, and its layer,
        // when it is shown.
        const bool shown = isVisible();
        if (shown) hide();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        // Changing a window flag may discard the native window, so it is made sure of again before
        // the owner is set on it.
        winId();
        windowHandle()->setTransientParent(owner);
        if (shown) show();
        // Once its owner goes, it belongs to whatever modal window is left.
        QObject::disconnect(ownerGone_);
        if (owner)
            ownerGone_ = QObject::connect(owner, &QWindow::visibleChanged, this, [this](bool visible) {
                // Put off to the event loop, so that the owner has finished hiding before the
                // active modal window is looked up again. With this as context, the call is
                // dropped if the help window is deleted first.
                if (!visible) QTimer::singleShot(0, this, [this] { FollowModalWindow(); });
            });
    }

    QMetaObject::Connection ownerGone_;
    // Kept because Search reads the table from the file again.
    std::string helpFile_;
    std::vector<THelpTopic> topics_;
    // Runs parallel to the rows of found_: row 2 of the list is foundTopics_[2]. The two must be
    // refilled together, as topics_ and contents_ must.
    std::vector<THelpTopic> foundTopics_;
    std::string title_;
    QTabWidget* tabs_ = nullptr;
    QListWidget* contents_ = nullptr;
    QLineEdit* key_ = nullptr;
    QListWidget* found_ = nullptr;
    QTextBrowser* page_ = nullptr;
};

// The one help window of the program, made when help is first asked for.
QPointer<HelpWindow>& TheHelpWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

HelpWindow& OpenHelpWindow(const std::string& helpFile, std::vector<THelpTopic> topics) {
    QPointer<HelpWindow>& window = TheHelpWindow();
    if (window.isNull()) {
        window = new HelpWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Also done for a window that is already open, so its contents follow the file named in the
    // latest call.
    window->Load(helpFile, std::move(topics));
    return *window;
}

}  // namespace

std::vector<THelpTopic> ReadHelpTopics(const std::string& helpFile) {
    // Made absolute so that the page paths do not depend on the current directory when they are
    // opened later.
    const std::filesystem::path folder = std::filesystem::absolute(helpFile).parent_path();
    std::istringstream lines(ReadWholeFile(helpFile));
    std::vector<THelpTopic> topics;
    std::string line;
    // Reused for every line: ParseTopicLine sets context, page and title each time it returns
    // true.
    THelpTopic topic;
    while (std::getline(lines, line))
        if (ParseTopicLine(line, folder, topic)) topics.push_back(topic);
    return topics;
}

std::vector<THelpTopic> SearchHelpTopics(const std::string& helpFile, const std::string& key) {
    // Each word must occur somewhere in the page, in any order and also inside longer words: "Port
    // SECRET" becomes "port" and "secret", and "ports" satisfies the first. A blank key gives no
    // words, so every topic with a readable page is found.
    const QStringList words =
        QString::fromStdString(key).toLower().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    std::vector<THelpTopic> found;
    for (const THelpTopic& topic : ReadHelpTopics(helpFile)) {
        QString text;
        try {
            text = PageText(topic.Page);
        } catch (const rtl::EInOutError&) {
            continue;  // a topic whose page is missing finds nothing
        }
        bool all = true;
        for (const QString& word : words) all = all && text.contains(word);
        if (all) found.push_back(topic);
    }
    return found;
}

// The command decides what data means: a pointer to the search text for HELP_PARTIALKEY, a number
// for HELP_CONTEXT, and nothing for the others, which open the first topic. False means that the
// table could not be opened or holds no topics.
bool WinHelp(win::HWND /*owner*/, const std::string& helpFile, win::UINT command, uintptr_t data) {
    if (command == HELP_QUIT) {
        // Quitting with no window open still counts as success.
        if (!TheHelpWindow().isNull()) TheHelpWindow()->close();
        return true;
    }
    std::vector<THelpTopic> topics;
    try {
        topics = ReadHelpTopics(helpFile);
    } catch (const rtl::EInOutError&) {
        return false;
    }
    if (topics.empty()) return false;
    // A copy, because the window takes over topics by move while the lookup below still needs the
    // list.
    const std::vector<THelpTopic> shown = topics;
    HelpWindow& window = OpenHelpWindow(helpFile, std::move(topics));
    if (command == HELP_PARTIALKEY) {
        const char* key = reinterpret_cast<const char*>(data);
        window.ShowSearch(key ? key : "");
        return true;
    }
    const int context = command == HELP_CONTEXT ? static_cast<int>(data) : shown.front().Context;
    // The dereference holds because an empty list has been turned away above, so TopicOfContext
    // finds at least the first topic.
    window.ShowTopic(*TopicOfContext(shown, context));
    return true;
}

THelpWindowState HelpWindowState() {
    // Without a window the caller gets a default state.
    if (TheHelpWindow().isNull()) return {};
    return TheHelpWindow()->State();
}

// False when there is no window or the image cannot be written.
bool SaveHelpWindowImage(const std::string& path) {
    if (TheHelpWindow().isNull()) return false;
    return TheHelpWindow()->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace vcl
