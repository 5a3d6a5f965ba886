/*
 * Runs one SQL statement against a single table file, found by matching the statement's words with
 * the .db files of the database folder. Prepare picks the file and collects the parameters;
 * ExecSQL and DoOpen both go through it before they bind and step. DoOpen reads the whole result
 * into memory, so moving afterwards only changes position_ and copies a stored row into row_.
 */
#include <dirent.h>

#include <cctype>
#include <set>

#include "platform/db/DBTables.h"
#include "platform/db/TableFile.h"

namespace db {

namespace {

// The words of a statement outside its quoted texts and names.
std::set<std::string> WordsOf(const std::string& sql) {
    // The space added to the text ends the last word like any other. For select * from Items where
    // a = 'Stock' the set holds SELECT, FROM, ITEMS, WHERE and A, but not STOCK.
    std::set<std::string> words;
    std::string word;
    char quote = 0;
    for (char c : sql + " ") {
        if (quote != 0) {
            // A doubled quote closes the text and opens it again at once, so 'it''s' is skipped as
            // a whole.
            if (c == quote) quote = 0;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
            continue;
        }
        // Numbers are no words: the 10 of LIMIT 10 is dropped because it starts with a digit.
        if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]))) words.insert(rtl::UpperCase(word));
        word.clear();
        if (c == '\'' || c == '"' || c == '[' || c == '`') quote = c == '[' ? ']' : c;
    }
    return words;
}

// The table files of a folder, by their upper-case stems.
std::vector<std::pair<std::string, std::string>> TableFilesOf(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::string dir = folder.empty() ? "./" : rtl::IncludeTrailingPathDelimiter(folder);
    // A folder that cannot be opened gives an empty list, which Prepare then reports as a
    // statement naming no table.
    if (DIR* handle = opendir(dir.c_str())) {
        while (dirent* entry = readdir(handle)) {
            std::string name = entry->d_name;
            if (name.size() > 3 && rtl::SameText(name.substr(name.size() - 3), ".db"))
                files.emplace_back(rtl::UpperCase(name.substr(0, name.size() - 3)), dir + name);
        }
        closedir(handle);
    }
    return files;
}

}  // namespace

TQuery::TQuery(rtl::TComponent* owner) : TDataSet(owner) { TFileHoldersClosed::Register(this); }
TQuery::~TQuery() { TFileHoldersClosed::Forget(this); }

bool TQuery::HoldsFile(const std::string& path) const { return file_ && file_->Path() == path; }

// The statement is prepared again, on the file as it is then, at the next open.
void TQuery::ReleaseFile() {
    Close();
    // preparedText_ may stay as it is, because Prepare skips its work only while file_ is set as
    // well.
    file_.reset();
}

void TQuery::SetDatabaseName(const std::string& name) {
    if (Active()) throw EDatabaseError("Cannot change the database of an open query");
    databaseName_ = name;
    preparedText_.clear();
    file_.reset();
}

std::string TQuery::Text() const { return sql_.Text(); }

std::string TQuery::DisplayName() const {
    return file_ ? "query on " + file_->FileName() : std::string("query");
}

// Finds the one table the statement names and takes the statement's
// parameters from it, keeping the values of parameters that stay.
void TQuery::Prepare() {
    std::string text = Text();
    // The same text on a file still held needs no work, so values set through ParamByName are
    // still there when ExecSQL or DoOpen prepares again.
    if (text == preparedText_ && file_) return;
    if (rtl::Trim(text).empty()) throw EDatabaseError("The query has no statement");
    std::string folder = TDatabase::FolderOf(databaseName_);
    std::set<std::string> words = WordsOf(text);
    std::vector<std::string> named;
    // Words and stems are both in upper case, so items in the statement finds Items.db.
    for (auto& [stem, path] : TableFilesOf(folder))
        if (words.count(stem)) named.push_back(path);
    if (named.empty()) throw EDatabaseError("The query names no table of " + folder);
    if (named.size() > 1) throw EDatabaseError("A query may use one table only; this one names several in " + folder);
    file_ = TableFile::Open(named.front());
    sqlite3_stmt* statement = file_->Statement(text);

    std::vector<TParam> params;
    int count = sqlite3_bind_parameter_count(statement);
    // SQLite numbers parameters from 1 and gives a name used twice one number, so it becomes one
    // TParam. A nameless ? has a null name and is refused.
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        if (name == nullptr || name[0] != ':')
            throw EDatabaseError("Query parameters are written :name in the query on " + file_->FileName());
        TParam param(name + 1);
        for (const TParam& old : params_)
            if (rtl::SameText(old.Name(), param.Name())) param = old;
        params.push_back(param);
    }
    params_ = std::move(params);
    // Stored last: a new text that fails above is not taken for prepared at the next call.
    preparedText_ = text;
}

int TQuery::ParamCount() {
    Prepare();
    return static_cast<int>(params_.size());
}

// The reference points into params_, so it holds only until a changed statement makes Prepare
// replace that list.
TParam& TQuery::ParamByName(const std::string& name) {
    Prepare();
    for (TParam& param : params_)
        if (rtl::SameText(param.Name(), name)) return param;
    throw EDatabaseError("Parameter '" + name + "' not found in " + DisplayName());
}

namespace {

void BindParams(StatementUse& use, const std::vector<TParam>& params) {
    for (size_t i = 0; i < params.size(); ++i) use.Bind(static_cast<int>(i) + 1, params[i].Value());
}

}  // namespace

void TQuery::ExecSQL() {
    Prepare();
    StatementUse use(file_->Statement(preparedText_), *file_);
    BindParams(use, params_);
    while (use.Step()) {
    }
    // sqlite3_changes counts the rows of the last finished INSERT, UPDATE or DELETE, so it is read
    // after stepping to the end.
    rowsAffected_ = sqlite3_changes(file_->Handle());
}

void TQuery::DoOpen() {
    Prepare();
    StatementUse use(file_->Statement(preparedText_), *file_);
    BindParams(use, params_);
    sqlite3_stmt* statement = use.Handle();
    int columns = sqlite3_column_count(statement);
    // Checked before the first Step, so an UPDATE opened by mistake is refused without having
    // changed a row.
    if (columns == 0) throw EDatabaseError("The statement of the " + DisplayName() + " gives no rows");
    std::vector<std::unique_ptr<TField>> fields;
    for (int i = 0; i < columns; ++i) {
        // An expression such as COUNT(*) has no declared type; SQLite returns null for it.
        const char* declared = sqlite3_column_decltype(statement, i);
        int size = 0;
        TFieldType type = FieldTypeOf(declared ? declared : "", size);
        fields.push_back(std::make_unique<TField>(this, i, sqlite3_column_name(statement, i), type, size, false));
    }
    result_.clear();
    while (use.Step()) {
        std::vector<TValue> row;
        for (int i = 0; i < columns; ++i) row.push_back(use.Column(i));
        result_.push_back(std::move(row));
    }
    BuildFields(std::move(fields));
    state_ = dsBrowse;
    ShowResultRow(0);
    bof_ = true;
}

void TQuery::DoClose() { result_.clear(); }

// An index past the end, such as 0 in an empty result, leaves no current row and sets both eof_
// and bof_.
void TQuery::ShowResultRow(size_t index) {
    position_ = index;
    hasRow_ = index < result_.size();
    if (hasRow_) row_ = result_[index];
    eof_ = !hasRow_;
    bof_ = !hasRow_;
}

void TQuery::First() {
    CheckActive();
    ShowResultRow(0);
    bof_ = true;
    DataChanged();
}

void TQuery::Last() {
    CheckActive();
    // The empty case is kept apart because size() - 1 would wrap round to a huge index.
    ShowResultRow(result_.empty() ? 0 : result_.size() - 1);
    eof_ = true;
    DataChanged();
}

void TQuery::Next() {
    CheckActive();
    // With three rows and position_ 2, Next sets eof_ and leaves the third row current, without
    // DataChanged. Prior does the same at the front with bof_.
    if (hasRow_ && position_ + 1 < result_.size()) {
        ShowResultRow(position_ + 1);
        DataChanged();
    } else {
        eof_ = true;
    }
}

void TQuery::Prior() {
    CheckActive();
    if (hasRow_ && position_ > 0) {
        ShowResultRow(position_ - 1);
        DataChanged();
    } else {
        bof_ = true;
    }
}

int TQuery::RecordCount() {
    CheckActive();
    return static_cast<int>(result_.size());
}

}  // namespace db
