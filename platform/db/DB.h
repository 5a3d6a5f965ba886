// Data access: errors, fields, data sets and data sources.
//
// A data set stands on one row at a time. Its fields are read and written by
// name through FieldByName; texts are cut to their column's width when they
// are written, and values are converted between the field's type and the
// type asked for (AsString of an integer field gives its decimal text, and
// AsInteger of a text field reads the text as a whole number).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace db {

// A failure of the data-access layer: a missing table or field, a call in the
// wrong state, a value that does not fit. The message names the table.
class EDatabaseError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A failure reported by the storage engine, key violations included.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(int errorCode, std::string message)
        : EDatabaseError(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// Engine error codes carried by EDBEngineError.
constexpr int DBIERR_KEYVIOL = 9729;   // a row with the same unique key exists
constexpr int DBIERR_REQDERR = 9732;   // a required field is empty
constexpr int DBIERR_ENGINE = 8449;    // any other failure of the storage engine

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftFloat,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime
};

// A stored value: null, a whole number, a real or a text (dates and times are
// kept as their ISO texts, booleans as 0 and 1).
using TValue = std::variant<std::monostate, int64_t, double, std::string>;

class TDataSet;

// One column of the current row (or of the search key while a data set is in
// key mode, or of the range bounds while a range is being set).
class TField {
public:
    TField(TDataSet* dataSet, int index, std::string name, TFieldType type, int size, bool required);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }          // width of a text column, 0 otherwise
    int Index() const { return index_; }
    bool Required() const { return required_; }

    // Null, or an empty text.
    bool IsNull() const;
    void Clear();

    std::string AsString() const;
    int32_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    rtl::TDateTime AsDateTime() const;

    void SetAsString(const std::string& value);
    void SetAsInteger(int32_t value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(rtl::TDateTime value);

    // The stored value as it stands.
    TValue Value() const;
    void SetValue(const TValue& value);

private:
    const TValue& Read() const;
    void Write(TValue value);

    TDataSet* dataSet_;
    int index_;
    std::string name_;
    TFieldType type_;
    int size_;
    bool required_;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

class TDataSource;

// The common part of tables and queries: the field list, the state and the
// row buffer that the fields read and write.
class TDataSet : public rtl::TComponent {
public:
    explicit TDataSet(rtl::TComponent* owner);
    ~TDataSet() override;

    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    bool Eof() const {
        SettleRow();
        return eof_;
    }
    bool Bof() const {
        SettleRow();
        return bof_;
    }
    // True when the data set has no current row (closed, or no rows to show).
    bool IsEmpty() const {
        SettleRow();
        return !hasRow_;
    }
    virtual int RecordCount() = 0;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index);
    // Case-insensitive; raises EDatabaseError "Field 'X' not found" naming the data set.
    TField& FieldByName(const std::string& name);
    TField* FindField(const std::string& name);

    // What messages call this data set: the table's file or "query".
    virtual std::string DisplayName() const = 0;

    // Raised when the data set moves to another row, opens, closes or its row changes.
    void AttachSource(TDataSource* source);
    void DetachSource(TDataSource* source);

protected:
    friend class TField;

    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    // Reads the current row when the data set put reading it off (a detail
    // table that followed its master reads its row once it is used).
    virtual void SettleRow() const {}
    // The buffer the fields read from and write to in the current state.
    virtual const TValue& ReadValue(int index) const;
    virtual void WriteValue(int index, TValue value);
    void CheckActive() const;
    void DataChanged();
    void BuildFields(std::vector<std::unique_ptr<TField>> fields);

    TDataSetState state_ = dsInactive;
    bool eof_ = true;
    bool bof_ = true;
    bool hasRow_ = false;
    std::vector<TValue> row_;   // the current row, or the row being edited or inserted
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TDataSource*> sources_;
};

class TTable;

// Links a data set to what shows it or follows it (detail tables).
class TDataSource : public rtl::TComponent {
public:
    explicit TDataSource(rtl::TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);

    // Detail tables register here through TTable::SetMasterSource.
    void AddDetail(TTable* detail);
    void RemoveDetail(TTable* detail);
    // Called by the data set when its current row changed.
    void DataSetChanged();
    void DataSetDestroyed();

private:
    TDataSet* dataSet_ = nullptr;
    std::vector<TTable*> details_;
};

}  // namespace db
