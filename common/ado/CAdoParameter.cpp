#include "common/ado/CAdoParameter.h"

CAdoParameter::CAdoParameter() : m_parameter(std::make_shared<AdoParameterObject>()) {}

CAdoParameter::CAdoParameter(long type, long size, long direction, const std::string& name)
    : m_parameter(std::make_shared<AdoParameterObject>()), m_name(name) {
  SetDirection(direction);
  SetName(name);
  SetType(type);
  SetSize(size);
}

CAdoParameter::~CAdoParameter() { m_name.clear(); }

CAdoParameter& CAdoParameter::operator=(const AdoParameterPtr& parameter) {
  if (parameter) m_parameter = parameter;
  return *this;
}

bool CAdoParameter::SetDirection(long direction) {
  if (!m_parameter || direction < adParamUnknown || direction > adParamReturnValue) return false;
  m_parameter->direction = direction;
  return true;
}

bool CAdoParameter::SetName(const std::string& name) {
  if (!m_parameter) return false;
  m_parameter->name = AdoAnsiToUtf8(name);
  return true;
}

bool CAdoParameter::SetType(long type) {
  if (!m_parameter) return false;
  m_parameter->type = type;
  return true;
}

bool CAdoParameter::SetSize(long size) {
  if (!m_parameter || size < 0) return false;
  m_parameter->size = size;
  return true;
}

bool CAdoParameter::SetPrecision(uint8_t precision) {
  if (!m_parameter) return false;
  m_parameter->precision = precision;
  return true;
}

bool CAdoParameter::SetNumericScale(uint8_t scale) {
  if (!m_parameter) return false;
  m_parameter->numericScale = scale;
  return true;
}

long CAdoParameter::GetDirection() const { return m_parameter ? m_parameter->direction : 0; }
std::string CAdoParameter::GetName() const { return m_parameter ? AdoUtf8ToAnsi(m_parameter->name) : ""; }
long CAdoParameter::GetType() const { return m_parameter ? m_parameter->type : adEmpty; }
long CAdoParameter::GetSize() const { return m_parameter ? m_parameter->size : -1; }

bool CAdoParameter::set(const AdoValue& v, long width) {
  if (!m_parameter) return false;
  if (m_parameter->size < width) m_parameter->size = width;
  m_parameter->value = v;
  return true;
}

bool CAdoParameter::SetValue(uint8_t v) { return set(AdoValue::Ui1(v), 1); }
bool CAdoParameter::SetValue(int16_t v) { return set(AdoValue::I2(v), 2); }
bool CAdoParameter::SetValue(int v) { return set(AdoValue::I4(v), 4); }
bool CAdoParameter::SetValue(long v) { return set(AdoValue::I4(static_cast<int32_t>(v)), 4); }
bool CAdoParameter::SetValue(float v) { return set(AdoValue::R4(v), 4); }
bool CAdoParameter::SetValue(double v) { return set(AdoValue::R8(v), 8); }
bool CAdoParameter::SetValue(const std::string& text) {
  return set(AdoTextValue(text), static_cast<long>(text.size()));
}
bool CAdoParameter::SetValue(const AdoDate& date) {
  return set(date.m_status == kAdoValid ? AdoValue::Date(date.m_dt) : AdoValue::Null(), 8);
}
bool CAdoParameter::SetValue(const AdoValue& v) { return set(v, 16); }
bool CAdoParameter::SetValue(bool v) { return set(AdoValue::Bool(v), 2); }

bool CAdoParameter::GetValue(uint8_t& out) const {
  if (!m_parameter) return false;
  const AdoValue& v = m_parameter->value;
  out = v.type == db::vt::kI1 || v.type == db::vt::kUi1 ? static_cast<uint8_t>(v.integer) : 0;
  return true;
}

bool CAdoParameter::GetValue(int16_t& out) const {
  if (!m_parameter) return false;
  out = AdoVariantToShort(m_parameter->value);
  return true;
}

bool CAdoParameter::GetValue(int& out) const {
  if (!m_parameter) return false;
  out = static_cast<int>(AdoVariantToLong(m_parameter->value));
  return true;
}

bool CAdoParameter::GetValue(long& out) const {
  if (!m_parameter) return false;
  out = AdoVariantToLong(m_parameter->value);
  return true;
}

bool CAdoParameter::GetValue(double& out) const {
  if (!m_parameter) return false;
  out = AdoVariantToDouble(m_parameter->value);
  return true;
}

bool CAdoParameter::GetValue(std::string& out) const {
  if (!m_parameter) return false;
  out = AdoVariantToString(m_parameter->value);
  return true;
}

bool CAdoParameter::GetValue(AdoDate& out) const {
  if (!m_parameter) return false;
  out = AdoVariantToDate(m_parameter->value);
  return true;
}

bool CAdoParameter::GetValue(bool& out) const {
  if (!m_parameter) return false;
  out = AdoVariantToBool(m_parameter->value);
  return true;
}
