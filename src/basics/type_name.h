// The type names under which serialisable value members are written and read.
#pragma once

#include <string>

namespace dvr {

class UString;

// The type name of value type T in the serialised form of an object. Only the specialisations
// exist; a type without one fails to link. Every name is a valid XML element name.
template <typename T>
UString getTypeName();

// "bool"
template <> UString getTypeName<bool>();
// "int" for every integer type from short to unsigned long long
template <> UString getTypeName<short>();
template <> UString getTypeName<unsigned short>();
template <> UString getTypeName<int>();
template <> UString getTypeName<unsigned int>();
template <> UString getTypeName<long>();
template <> UString getTypeName<unsigned long>();
template <> UString getTypeName<long long>();
template <> UString getTypeName<unsigned long long>();
// "float" for the floating-point types
template <> UString getTypeName<float>();
template <> UString getTypeName<double>();
template <> UString getTypeName<long double>();
// "string" for the text types
template <> UString getTypeName<std::string>();
template <> UString getTypeName<UString>();
template <> UString getTypeName<char*>();

} // namespace dvr
