// One parameter of a CAdoCommand: its name, type, direction, size and value.
// The parameter object is shared with the command's collection, so a
// wrapper taken from the collection changes the command's parameter.
#pragma once

#include <memory>
#include <string>

#include "common/ado/AdoVariant.h"

struct AdoParameterObject {
  std::string name;  // UTF-8
  long type = adEmpty;
  long direction = adParamInput;
  long size = 0;
  uint8_t precision = 0;
  uint8_t numericScale = 0;
  AdoValue value;
};
using AdoParameterPtr = std::shared_ptr<AdoParameterObject>;

class CAdoParameter {
 public:
  CAdoParameter();
  CAdoParameter(long type, long size, long direction, const std::string& name);
  virtual ~CAdoParameter();
  CAdoParameter(const CAdoParameter&) = default;
  CAdoParameter& operator=(const CAdoParameter&) = default;
  // A non-null object replaces the held one; null changes nothing.
  CAdoParameter& operator=(const AdoParameterPtr& parameter);

  AdoParameterPtr& GetParameter() { return m_parameter; }

  bool SetDirection(long direction);
  bool SetName(const std::string& name);
  bool SetType(long type);
  bool SetSize(long size);
  bool SetPrecision(uint8_t precision);
  bool SetNumericScale(uint8_t scale);
  long GetDirection() const;
  std::string GetName() const;
  long GetType() const;
  long GetSize() const;

  // The size grows to hold every value set (it is never left smaller than
  // the value, so a reused parameter never cuts a longer text). An empty
  // text is an empty text, not NULL: the server compares with it.
  bool SetValue(uint8_t v);
  bool SetValue(int16_t v);
  bool SetValue(int v);
  bool SetValue(long v);
  bool SetValue(float v);
  bool SetValue(double v);
  bool SetValue(const std::string& text);
  bool SetValue(const char* text) { return SetValue(std::string(text ? text : "")); }
  bool SetValue(const AdoDate& date);
  bool SetValue(const AdoValue& v);
  bool SetValue(bool v);

  bool GetValue(uint8_t& out) const;
  bool GetValue(int16_t& out) const;
  bool GetValue(int& out) const;
  bool GetValue(long& out) const;
  bool GetValue(double& out) const;
  bool GetValue(std::string& out) const;
  bool GetValue(AdoDate& out) const;
  bool GetValue(bool& out) const;

 private:
  bool set(const AdoValue& v, long width);

  AdoParameterPtr m_parameter;
  std::string m_name;
};
