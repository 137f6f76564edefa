#pragma once
// The variable dictionary in memory: one VariableInfo per field of the open
// data table, in field order, kept in the program-wide VarInfoList. The index
// of a variable in the list is its field index in the table.
//
// GUI-free: the analyses, the import and export paths and the data editor
// all read it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace xbase {
struct Field;
}

// Stored type of a field, numbered as the field kinds of the table engine.
enum TFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBlob = 15,
    ftMemo = 16,
    ftWideString = 24,
};

// The type of a table field: C and V text ftString, NVARCHAR ftWideString,
// N F B ftFloat, I ftInteger, Y ftCurrency, D ftDate, T ftDateTime,
// L ftBoolean, M ftMemo, W G Q ftBlob.
TFieldType FieldTypeOf(const xbase::Field &field);
// The size a new variable takes its display width from: characters of text,
// digits of N and F, the stored size of the other types (a double 8).
int FieldSizeOf(const xbase::Field &field);
// Text types: ftString and ftWideString.
bool IsTextType(TFieldType type);
// Fields the variable statistics describe: integer, float, currency, date
// and date-time fields.
bool IsStatisticField(const xbase::Field &field);

// The hidden key field "R3C_N0" every data table carries (any letter case):
// no variable of the user's, never shown, edited or converted.
inline bool IsKeyFieldName(const QString &name)
{
    return name.compare(QLatin1String("R3C_N0"), Qt::CaseInsensitive) == 0;
}

// Limit of a new variable's display width.
inline constexpr int kMaxNewDisplayWidth = 50;

struct VariableInfo
{
    QString Name;
    TFieldType VarType = ftUnknown;
    std::uint8_t Alignment = 0;        // 0 left, 1 right, 2 centred
    std::uint8_t DisplayWidth = 0;     // grid column width in characters
    // Decimals shown for float fields; for memo and blob fields a content
    // mark: 10 pictures, 1 text, 0 or 2 not yet known.
    std::uint8_t Decimal = 0;
    std::uint8_t Precision = 0;        // declared only: nothing gives it a value
    bool ReadOnly = false;
    QString Missing1;                  // user-missing values as texts, empty = none
    QString Missing2;
    QString Missing3;
    QString KeyValue;                  // correct answer for item analysis
    bool Range2 = true;                // every value <= Missing2 is missing
    bool Range3 = true;                // every value >= Missing3 is missing
    QString Description;
    QString LongDesc;                  // line breaks kept as "†"
    QString Formula;
    QStringList ValueLabel;            // "1 = 'Male'" lines (or "1<TAB>Male" from an editor)
    std::int32_t LinkToVar = -1;       // -1 own labels, else the index whose labels it shares
    std::uint8_t QuantitativeOrder = 0;  // 0 nominal, 100 quantitative
};

// The records of the open data file in field order. Owns them: a pointer to
// a record stays valid until the record is removed or the list cleared.
class VariableInfoList
{
public:
    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    VariableInfo &at(int index) { return *m_items.at(static_cast<std::size_t>(index)); }
    const VariableInfo &at(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    VariableInfo &operator[](int index) { return at(index); }
    const VariableInfo &operator[](int index) const { return at(index); }

    // Index of the variable with exactly this name (case-sensitive), -1 if none.
    int indexOf(const QString &name) const;
    VariableInfo *find(const QString &name);

    // Takes the record over and returns it.
    VariableInfo &append(std::unique_ptr<VariableInfo> info);
    VariableInfo &insert(int index, std::unique_ptr<VariableInfo> info);
    void removeAt(int index);
    void move(int from, int to);
    void clear();

    // The label lines a variable shows: its own, or those of the variable it
    // links to (when that index exists).
    const QStringList &labelsOf(int index) const;

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<VariableInfo>> m_items;
};

// The dictionary of the open data file, and the record last taken from it.
extern VariableInfoList VarInfoList;
extern VariableInfo *CurVarInfo;

// A record with the defaults of a new variable: alignment 0 for text, else
// 1; display width 8 for memo and blob, else the size, at most 50; Decimal
// as given; Range2 and Range3 set; LinkToVar -1.
std::unique_ptr<VariableInfo> NewVariableInfo(const QString &name, TFieldType type, int size, int decimals);

// Creates the record of a new variable with those defaults, makes it
// CurVarInfo and appends it to VarInfoList.
VariableInfo &InitNewVar(const QString &NomVar, TFieldType DataType, int Size, int NbDecimal);
