// Values as the ADO classes hand them over (a tagged value, `AdoValue`),
// the ADO enumerations the server passes, the date and currency types with
// their status, the eight conversions of a value into program types, and
// the text code page at the boundary of the ADO classes.
//
// Inside the database texts are UTF-8. The ADO classes take and give texts
// in the process's "ANSI code page": 936 (GBK) unless the program chooses
// 65001 (UTF-8, no conversion) with SetAdoAnsiCodePage.
#pragma once

#include <cstdint>
#include <string>

#include "db/Value.h"

using AdoValue = db::Value;

// Command types.
constexpr long adCmdUnknown = 8, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdFile = 256,
               adCmdTableDirect = 512;
// Cursor and lock types.
constexpr long adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2,
               adOpenStatic = 3;
constexpr long adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
               adLockBatchOptimistic = 4;
constexpr long adUseServer = 2, adUseClient = 3;
// Persist formats.
constexpr long adPersistADTG = 0, adPersistXML = 1;
// Search directions.
constexpr long adSearchForward = 1, adSearchBackward = -1;
// Parameter directions.
constexpr long adParamUnknown = 0, adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3,
               adParamReturnValue = 4;
// Data types.
constexpr long adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6,
               adDate = 7, adBSTR = 8, adBoolean = 11, adVariant = 12, adDecimal = 14, adTinyInt = 16,
               adUnsignedTinyInt = 17, adUnsignedSmallInt = 18, adUnsignedInt = 19, adBigInt = 20,
               adBinary = 128, adChar = 129, adWChar = 130, adDBTimeStamp = 135, adVarChar = 200,
               adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204,
               adLongVarBinary = 205;
// Schemas of OpenSchema.
constexpr long adSchemaColumns = 4, adSchemaTables = 20;

// Status of a date or currency value.
enum AdoValueStatus { kAdoValid = 0, kAdoInvalid = 1, kAdoNull = 2 };

struct AdoCurrency {
  int64_t m_cur = 0;  // ten-thousandths
  AdoValueStatus m_status = kAdoValid;
};

struct AdoDate {
  double m_dt = 0.0;  // days since 1899-12-30, the fraction the time of day
  AdoValueStatus m_status = kAdoValid;
};

// The conversions. None fails for a type it does not handle: it gives its
// default. The Try forms report the one failure there is (a currency or
// decimal value that does not fit), which the readers turn into false.
std::string AdoVariantToString(const AdoValue& v);
long AdoVariantToLong(const AdoValue& v);
double AdoVariantToDouble(const AdoValue& v);
int16_t AdoVariantToShort(const AdoValue& v);
uint8_t AdoVariantToByte(const AdoValue& v);
bool AdoVariantToBool(const AdoValue& v);
AdoCurrency AdoVariantToCurrency(const AdoValue& v);
AdoDate AdoVariantToDate(const AdoValue& v);
bool TryAdoVariantToLong(const AdoValue& v, long* out);
bool TryAdoVariantToDouble(const AdoValue& v, double* out);

// The boundary code page: 936 (default) or 65001.
void SetAdoAnsiCodePage(unsigned codePage);
unsigned GetAdoAnsiCodePage();
// A text of the boundary code page as UTF-8, and back. A character the
// code page lacks becomes '?', as the code page's default character.
std::string AdoAnsiToUtf8(const std::string& ansi);
std::string AdoUtf8ToAnsi(const std::string& utf8);
// A value holding `ansi` converted to UTF-8.
AdoValue AdoTextValue(const std::string& ansi);
