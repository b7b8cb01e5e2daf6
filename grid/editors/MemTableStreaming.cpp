// The in-memory table in component streams: the published values of the
// generator and of the typed fields, the container's structure and records
// list stored with it, and the records' current values.
#include "grid/editors/MemTableData.h"
#include "grid/editors/MemTableRecords.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/TypInfo.h"

namespace {

// Attaches the rule to a property description and hands the description on. The rule receives the
// object being written and answers whether the property goes into the stream.
TPropInfo StoredOnlyWhen(TPropInfo&& info, std::function<bool(const TObject*)> rule) {
  info.StoredProc = std::move(rule);
  return std::move(info);
}

// A size is stored only by a field that has one: setting it on any other
// raises.
template <typename C>
TPropInfo StoredSize(const char* name, Integer (C::*get)() const, void (C::*set)(Integer)) {
  // The cast is unchecked, so this helper may be used only for classes derived from
  // TMTDataFieldXo.
  return StoredOnlyWhen(Property(name, get, set), [](const TObject* holder) {
    return static_cast<const TMTDataFieldXo*>(holder)->HasSize();
  });
}

// The values a typed field class C publishes besides its own, in the
// order they are read: its type first, so that a size finds its type set.
template <typename C>
bool RegisterTypedFieldProperties(TAlignment alignment) {
  // The default alignment is a parameter because it differs by class: right for numeric fields,
  // left for the others. It has to match what the class starts with, as a value equal to the
  // default is not written.
  return RegisterProperties<C>(
      Property("Alignment", &TMTDataFieldXo::Alignment, &TMTDataFieldXo::SetAlignment)
          .Default(alignment),
      Property("DisplayLabel", &TMTDataFieldXo::DisplayLabel, &TMTDataFieldXo::SetDisplayLabel));
}

// Kept apart from the common values because reference object fields do not publish an expression.
template <typename C>
bool RegisterDefaultExpression() {
  return RegisterProperties<C>(Property("DefaultExpression", &TMTDataFieldXo::DefaultExpression,
                                        &TMTDataFieldXo::SetDefaultExpression));
}

// Kept apart as well: interface, variant and reference object fields publish no edit mask.
template <typename C>
bool RegisterEditMask() {
  return RegisterProperties<C>(
      Property("EditMask", &TMTDataFieldXo::EditMask, &TMTDataFieldXo::SetEditMask));
}

// The bytes of a nested component stream.
void WriteNested(TStream* stream, const std::function<void(TWriter*)>& write) {
  // The writer lives only for this call, so the callback must finish its work with the pointer and
  // not keep it.
  TWriter writer(stream);
  write(&writer);
}

// The counterpart of WriteNested. What the callback reads has to mirror, step by step, what was
// written there, including any closing list marker.
void ReadNested(TStream* stream, const std::function<void(TReader*)>& read) {
  TReader reader(stream);
  read(&reader);
}

}  // namespace

// Stores the records as a list of lists under the name "Data": one inner list for each record,
// holding one value per field in structure order. Two records of three fields make two inner lists
// of three values. Neither field names nor counts are written, so the structure must already be in
// place when the rows are read. An empty list writes nothing.
void TRecordsListXo::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  filer->DefineProperty(
      "Data",
      [this](TReader* reader) {
        // Read aside first: a damaged stream keeps the records as they were.
        TMTDataStructXo* structure = DataStruct();
        std::vector<TRecDataValues> rows;
        reader->ReadListBegin();
        while (!reader->EndOfList()) {
          reader->ReadListBegin();
          TRecDataValues values;
          for (Integer i = 0; i < structure->Count(); ++i) {
            // A row with fewer values than the structure has fields is refused here, before a
            // field tries to read the end marker as its value.
            if (reader->EndOfList())
              throw EReadError("Invalid property value");
            // The field itself reads the value, so the order and types of the fields must be those
            // the row was written with.
            values.push_back(structure->Fields(i)->ReadValue(reader));
          }
          reader->ReadListEnd();
          rows.push_back(std::move(values));
        }
        reader->ReadListEnd();
        LoadRows(std::move(rows));
      },
      [this](TWriter* writer) {
        TMTDataStructXo* structure = DataStruct();
        writer->WriteListBegin();
        for (const TMemoryRecordXo* record : FRecords) {
          writer->WriteListBegin();
          // Only current values go out. The old values of an edited record are not part of the
          // stream, so they cannot be recovered from it.
          for (Integer i = 0; i < structure->Count(); ++i)
            structure->Fields(i)->WriteValue(record->GetDataValue(i, ivCurrent), writer);
          writer->WriteListEnd();
        }
        writer->WriteListEnd();
      },
      Count() > 0);
}

// Adds to the inherited properties the published objects, the field structure, the records and the
// counter. The structure is defined ahead of the records because the rows are read by its fields;
// swapping the two would have rows read against a structure that is not there yet. The structure
// and the records each sit in a binary block that holds a component stream of its own.
void TMemTableDataXo::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
  filer->DefineBinaryProperty(
      "DataStruct",
      [this](TStream* stream) {
        // The fields are first read into a local structure, so an error while reading leaves the
        // table's own structure and records untouched.
        TMTDataStructXo structure(nullptr, nullptr);
        ReadNested(stream, [&](TReader* reader) { structure.ReadFields(reader); });
        // The records go first, since their values are laid out by the fields that are about to be
        // replaced.
        FRecordsList->Clear();
        FDataStruct->Clear();
        FDataStruct->Assign(&structure);
      },
      [this](TStream* stream) {
        WriteNested(stream, [this](TWriter* writer) { GetDataStruct()->WriteFields(writer); });
      },
      GetDataStruct()->Count() > 0);
  filer->DefineBinaryProperty(
      "RecordsList",
      [this](TStream* stream) {
        ReadNested(stream, [this](TReader* reader) {
          // Reads one property at a time until the end marker, then consumes the marker. The rows
          // arrive this way, through the "Data" property that the records list defines.
          while (!reader->EndOfList())
            reader->ReadProperty(FRecordsList);
          reader->ReadListEnd();
        });
      },
      [this](TStream* stream) {
        WriteNested(stream, [this](TWriter* writer) {
          writer->WriteProperties(FRecordsList);
          // WriteProperties is followed by an explicit end marker because the loop on the reading
          // side stops only there.
          writer->WriteListEnd();
        });
      },
      FRecordsList->Count() > 0);
  // The counter's position is stored only once it has left its initial value. With InitValue -1, a
  // CurValue of -1 writes nothing and a CurValue of -4 is written. The setter is called directly,
  // so reading does not step the counter.
  filer->DefineProperty(
      "AutoIncCurValue",
      [this](TReader* reader) {
        FAutoIncrement->SetCurValue(static_cast<Integer>(reader->ReadInteger()));
      },
      [this](TWriter* writer) { writer->WriteInteger(FAutoIncrement->CurValue()); },
      FAutoIncrement->CurValue() != FAutoIncrement->InitValue());
}

// Runs during static initialisation; the constant exists only to make that happen and nothing
// reads it. Registration lets a reader create an object from the class name in a stream, so a new
// field class has to be added here before streams that contain it can be loaded.
[[maybe_unused]] const bool kMemTableClasses = [] {
  RegisterClasses<TMemTableDataXo, TMTDataStructXo, TMTStringDataFieldXo, TMTNumericDataFieldXo,
                  TMTDateTimeDataFieldXo, TMTBlobDataFieldXo, TMTBooleanDataFieldXo,
                  TMTInterfaceDataFieldXo, TMTVariantDataFieldXo, TMTRefObjectFieldXo,
                  TMTSQLTimeStampDataFieldXo>();
  RegisterClass<TRecordsListXo>();
  return true;
}();

// Default only states which value may be left out of the stream; it does not assign it. The class
// must therefore itself start with -1 for both, or an omitted value would come back as something
// else.
[[maybe_unused]] const bool kTAutoIncrementXoProperties = RegisterProperties<TAutoIncrementXo>(
    Property("Step", &TAutoIncrementXo::Step, &TAutoIncrementXo::SetStep).Default(-1),
    Property("InitValue", &TAutoIncrementXo::InitValue, &TAutoIncrementXo::SetInitValue)
        .Default(-1));

// Only the step and initial value are published by the generator. Its current value travels
// separately, as "AutoIncCurValue".
[[maybe_unused]] const bool kTMemTableDataXoProperties = RegisterProperties<TMemTableDataXo>(
    Property("AutoIncrement", &TMemTableDataXo::AutoIncrement, &TMemTableDataXo::SetAutoIncrement));

// Registered on the base class, for values that the typed field classes share. FieldName has no
// default to compare with, unlike Required and Visible, which are written only when changed from
// false and true.
[[maybe_unused]] const bool kTMTDataFieldXoProperties = RegisterProperties<TMTDataFieldXo>(
    Property("FieldName", &TMTDataFieldXo::FieldName, &TMTDataFieldXo::SetFieldName),
    StoredOnlyWhen(
        Property("DisplayWidth", &TMTDataFieldXo::DisplayWidth, &TMTDataFieldXo::SetDisplayWidth),
        [](const TObject* holder) {
          // Asks for the stored width and not for DisplayWidth, the value that is written. A field
          // whose stored width is 0 leaves the property out.
          return static_cast<const TMTDataFieldXo*>(holder)->StoredDisplayWidth() > 0;
        }),
    Property("Required", &TMTDataFieldXo::Required, &TMTDataFieldXo::SetRequired).Default(false),
    Property("Visible", &TMTDataFieldXo::Visible, &TMTDataFieldXo::SetVisible).Default(true));

// The calls joined by && run from left to right, which fixes the order of registration, and a
// false result would skip the rest. StringDataType stands before Size so that the type is set when
// the size is read. A size of 20 is left out, while 50 is written.
[[maybe_unused]] const bool kTMTStringDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTStringDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTStringDataFieldXo>() && RegisterEditMask<TMTStringDataFieldXo>() &&
    RegisterProperties<TMTStringDataFieldXo>(
        Property("StringDataType", &TMTStringDataFieldXo::StringDataType,
                 &TMTStringDataFieldXo::SetStringDataType),
        Property("FixedChar", &TMTStringDataFieldXo::FixedChar,
                 &TMTStringDataFieldXo::SetFixedChar),
        Property("Transliterate", &TMTStringDataFieldXo::Transliterate,
                 &TMTStringDataFieldXo::SetTransliterate),
        Property("Size", &TMTDataFieldXo::Size, &TMTDataFieldXo::SetSize).Default(20));

// NumericDataType has to stay ahead of Scale, because whether a field accepts a scale depends on
// its type. Scale goes through StoredSize, so a type without one never writes a value that would
// raise on loading. The quoted names are the keys in the stream, including the lower-case
// "currency", and renaming one breaks streams already stored.
[[maybe_unused]] const bool kTMTNumericDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTNumericDataFieldXo>(taRightJustify) &&
    RegisterDefaultExpression<TMTNumericDataFieldXo>() &&
    RegisterEditMask<TMTNumericDataFieldXo>() &&
    RegisterProperties<TMTNumericDataFieldXo>(
        Property("NumericDataType", &TMTNumericDataFieldXo::NumericDataType,
                 &TMTNumericDataFieldXo::SetNumericDataType),
        Property("AutoIncrement", &TMTDataFieldXo::AutoIncrement,
                 &TMTDataFieldXo::SetAutoIncrement),
        Property("DisplayFormat", &TMTNumericDataFieldXo::DisplayFormat,
                 &TMTNumericDataFieldXo::SetDisplayFormat),
        Property("EditFormat", &TMTNumericDataFieldXo::EditFormat,
                 &TMTNumericDataFieldXo::SetEditFormat),
        Property("currency", &TMTNumericDataFieldXo::currency, &TMTNumericDataFieldXo::SetCurrency),
        Property("MaxValue", &TMTNumericDataFieldXo::MaxValue, &TMTNumericDataFieldXo::SetMaxValue),
        Property("MinValue", &TMTNumericDataFieldXo::MinValue, &TMTNumericDataFieldXo::SetMinValue),
        Property("Precision", &TMTNumericDataFieldXo::Precision,
                 &TMTNumericDataFieldXo::SetPrecision),
        StoredSize("Scale", &TMTNumericDataFieldXo::Scale, &TMTNumericDataFieldXo::SetScale));

// The data type is registered before the display format, in keeping with the other typed fields.
[[maybe_unused]] const bool kTMTDateTimeDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTDateTimeDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTDateTimeDataFieldXo>() &&
    RegisterEditMask<TMTDateTimeDataFieldXo>() &&
    RegisterProperties<TMTDateTimeDataFieldXo>(
        Property("DateTimeDataType", &TMTDateTimeDataFieldXo::DateTimeDataType,
                 &TMTDateTimeDataFieldXo::SetDateTimeDataType),
        Property("DisplayFormat", &TMTDateTimeDataFieldXo::DisplayFormat,
                 &TMTDateTimeDataFieldXo::SetDisplayFormat));

// No size is published for these fields, so none is stored.
[[maybe_unused]] const bool kTMTBlobDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTBlobDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTBlobDataFieldXo>() && RegisterEditMask<TMTBlobDataFieldXo>() &&
    RegisterProperties<TMTBlobDataFieldXo>(
        Property("BlobType", &TMTBlobDataFieldXo::BlobType, &TMTBlobDataFieldXo::SetBlobType),
        Property("GraphicHeader", &TMTBlobDataFieldXo::GraphicHeader,
                 &TMTBlobDataFieldXo::SetGraphicHeader),
        Property("Transliterate", &TMTBlobDataFieldXo::Transliterate,
                 &TMTBlobDataFieldXo::SetTransliterate));

// There is no data type to publish here; the texts shown for the two values are the only property
// of its own.
[[maybe_unused]] const bool kTMTBooleanDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTBooleanDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTBooleanDataFieldXo>() &&
    RegisterEditMask<TMTBooleanDataFieldXo>() &&
    RegisterProperties<TMTBooleanDataFieldXo>(Property("DisplayValues",
                                                       &TMTBooleanDataFieldXo::DisplayValues,
                                                       &TMTBooleanDataFieldXo::SetDisplayValues));

[[maybe_unused]] const bool kTMTInterfaceDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTInterfaceDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTInterfaceDataFieldXo>() &&
    RegisterProperties<TMTInterfaceDataFieldXo>(
        Property("InterfaceDataType", &TMTInterfaceDataFieldXo::InterfaceDataType,
                 &TMTInterfaceDataFieldXo::SetInterfaceDataType));

// Two conditions apply to Size: the current type must have one, and it must differ from 16. A
// sized type with 32 writes it, a sized type with 16 does not, and a type without a size writes
// nothing. VariantDataType comes first so that the size finds its type set.
[[maybe_unused]] const bool kTMTVariantDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTVariantDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTVariantDataFieldXo>() &&
    RegisterProperties<TMTVariantDataFieldXo>(
        Property("VariantDataType", &TMTVariantDataFieldXo::VariantDataType,
                 &TMTVariantDataFieldXo::SetVariantDataType),
        StoredSize("Size", &TMTDataFieldXo::Size, &TMTDataFieldXo::SetSize).Default(16));

// Size has neither a default nor a storing rule here, unlike the size of a variant field.
[[maybe_unused]] const bool kTMTRefObjectFieldXoProperties =
    RegisterTypedFieldProperties<TMTRefObjectFieldXo>(taLeftJustify) &&
    RegisterProperties<TMTRefObjectFieldXo>(
        Property("Size", &TMTDataFieldXo::Size, &TMTDataFieldXo::SetSize));

// The type property's name does not follow the pattern of the other classes, and as the key in the
// stream it must stay as it is.
[[maybe_unused]] const bool kTMTSQLTimeStampDataFieldXoProperties =
    RegisterTypedFieldProperties<TMTSQLTimeStampDataFieldXo>(taLeftJustify) &&
    RegisterDefaultExpression<TMTSQLTimeStampDataFieldXo>() &&
    RegisterEditMask<TMTSQLTimeStampDataFieldXo>() &&
    RegisterProperties<TMTSQLTimeStampDataFieldXo>(
        Property("SQLTimeStampDataFieldType",
                 &TMTSQLTimeStampDataFieldXo::SQLTimeStampDataFieldType,
                 &TMTSQLTimeStampDataFieldXo::SetSQLTimeStampDataFieldType),
        Property("DisplayFormat", &TMTSQLTimeStampDataFieldXo::DisplayFormat,
                 &TMTSQLTimeStampDataFieldXo::SetDisplayFormat));
