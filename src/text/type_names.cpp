// The type names of the plain value types in the serialised form of objects.
#include "basics/type_name.h"

#include "text/ustring.h"

namespace dvr {

// Maps C++ value types to a few shared names: every integer type listed here gives "int", the
// three floating types give "float", and both string classes and char* give "string". The name
// therefore tells neither width nor sign. The names must stay 7-bit, because fromASCII turns
// anything else into the empty string.
template <> UString getTypeName<bool>() { return UString::fromASCII("bool"); }

// Specialisations match the exact type, so long and long long each need one even where both have
// 64 bits.
template <> UString getTypeName<short>() { return UString::fromASCII("int"); }
template <> UString getTypeName<unsigned short>() { return UString::fromASCII("int"); }
template <> UString getTypeName<int>() { return UString::fromASCII("int"); }
template <> UString getTypeName<unsigned int>() { return UString::fromASCII("int"); }
template <> UString getTypeName<long>() { return UString::fromASCII("int"); }
template <> UString getTypeName<unsigned long>() { return UString::fromASCII("int"); }
template <> UString getTypeName<long long>() { return UString::fromASCII("int"); }
template <> UString getTypeName<unsigned long long>() { return UString::fromASCII("int"); }

template <> UString getTypeName<float>() { return UString::fromASCII("float"); }
template <> UString getTypeName<double>() { return UString::fromASCII("float"); }
template <> UString getTypeName<long double>() { return UString::fromASCII("float"); }

template <> UString getTypeName<std::string>() { return UString::fromASCII("string"); }
template <> UString getTypeName<UString>() { return UString::fromASCII("string"); }
// Covers char* alone; char const* is a different type.
template <> UString getTypeName<char*>() { return UString::fromASCII("string"); }

} // namespace dvr
