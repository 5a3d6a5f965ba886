#include "platform/db/DB.h"

#include <algorithm>

#include "platform/db/Convert.h"
#include "platform/db/DBTables.h"

namespace db {

// ---- TField

TField::TField(TDataSet* dataSet, int index, std::string name, TFieldType type, int size, bool required)
    : dataSet_(dataSet), index_(index), name_(std::move(name)), type_(type), size_(size), required_(required) {}

const TValue& TField::Read() const { return dataSet_->ReadValue(index_); }

void TField::Write(TValue value) {
    std::string table = dataSet_->DisplayName();
    // A search key is not cut to the column's width: a longer text must find
    // no row rather than the row of its first characters.
    int width = dataSet_->State() == dsSetKey ? 0 : size_;
    dataSet_->WriteValue(index_, ConvertForColumn(value, type_, width, ColumnRef{name_, table}));
}

bool TField::IsNull() const {
    const TValue& value = Read();
    if (std::holds_alternative<std::monostate>(value)) return true;
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr && text->empty();
}

void TField::Clear() { dataSet_->WriteValue(index_, std::monostate{}); }

std::string TField::AsString() const { return ValueToText(Read(), type_); }
int32_t TField::AsInteger() const { return ValueToInteger(Read(), type_); }
double TField::AsFloat() const { return ValueToFloat(Read(), type_); }
bool TField::AsBoolean() const { return ValueToBoolean(Read()); }
rtl::TDateTime TField::AsDateTime() const { return ValueToDateTime(Read()); }

void TField::SetAsString(const std::string& value) { Write(value); }
void TField::SetAsInteger(int32_t value) { Write(int64_t{value}); }
void TField::SetAsFloat(double value) { Write(value); }
void TField::SetAsBoolean(bool value) {
    Write(type_ == ftString ? TValue{std::string(value ? "True" : "False")} : TValue{int64_t{value ? 1 : 0}});
}
void TField::SetAsDateTime(rtl::TDateTime value) {
    // A text column takes the ISO text, so that it reads back as the same moment.
    if (type_ == ftString) Write(value < 1 ? rtl::TimeToIso(value) : rtl::DateTimeToIso(value));
    else Write(value);
}

TValue TField::Value() const { return Read(); }
void TField::SetValue(const TValue& value) { Write(value); }

// ---- TDataSet

TDataSet::TDataSet(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TDataSet::~TDataSet() {
    std::vector<TDataSource*> sources = sources_;
    for (TDataSource* source : sources) source->DataSetDestroyed();
}

void TDataSet::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        DoOpen();
    } else {
        DoClose();
        state_ = dsInactive;
        hasRow_ = false;
        eof_ = bof_ = true;
    }
    DataChanged();
}

TField& TDataSet::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(rtl::Format("Field index %d out of range in %s", index, DisplayName().c_str()));
    return *fields_[static_cast<size_t>(index)];
}

TField* TDataSet::FindField(const std::string& name) {
    // Names are mostly written as the table defines them: an exact match
    // first spares the case-blind comparison of every name before it.
    // The first letters are compared before the whole names: most names of
    // a table differ there already.
    for (auto& field : fields_) {
        const std::string& fieldName = field->FieldName();
        if (fieldName.size() == name.size() && (name.empty() || fieldName[0] == name[0]) && fieldName == name)
            return field.get();
    }
    for (auto& field : fields_)
        if (rtl::SameText(field->FieldName(), name)) return field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) {
    TField* field = FindField(name);
    if (field == nullptr) throw EDatabaseError("Field '" + name + "' not found in " + DisplayName());
    return *field;
}

void TDataSet::AttachSource(TDataSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void TDataSet::DetachSource(TDataSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

const TValue& TDataSet::ReadValue(int index) const {
    CheckActive();
    return row_.at(static_cast<size_t>(index));
}

void TDataSet::WriteValue(int /*index*/, TValue /*value*/) {
    throw EDatabaseError(DisplayName() + " is not in edit or insert mode");
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed data set: " + DisplayName());
}

// The lists are copied before the calls, which may change them; a list of one
// needs no copy.
void TDataSet::DataChanged() {
    if (sources_.size() == 1) {
        sources_.front()->DataSetChanged();
        return;
    }
    std::vector<TDataSource*> sources = sources_;
    for (TDataSource* source : sources) source->DataSetChanged();
}

void TDataSet::BuildFields(std::vector<std::unique_ptr<TField>> fields) {
    fields_ = std::move(fields);
    row_.assign(fields_.size(), TValue{});
}

// ---- TDataSource

TDataSource::TDataSource(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TDataSource::~TDataSource() {
    if (dataSet_ != nullptr) dataSet_->DetachSource(this);
    std::vector<TTable*> details = details_;
    for (TTable* detail : details) detail->SetMasterSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_ != nullptr) dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) dataSet_->AttachSource(this);
    DataSetChanged();
}

void TDataSource::AddDetail(TTable* detail) {
    if (std::find(details_.begin(), details_.end(), detail) == details_.end()) details_.push_back(detail);
}

void TDataSource::RemoveDetail(TTable* detail) {
    details_.erase(std::remove(details_.begin(), details_.end(), detail), details_.end());
}

void TDataSource::DataSetChanged() {
    if (details_.size() == 1) {
        details_.front()->MasterChanged();
        return;
    }
    std::vector<TTable*> details = details_;
    for (TTable* detail : details) detail->MasterChanged();
}

void TDataSource::DataSetDestroyed() {
    dataSet_ = nullptr;
    DataSetChanged();
}

}  // namespace db
