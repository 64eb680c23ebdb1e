// A device type plug-in for the tests of the plug-in loader: it declares the type "vlxfixture".
extern "C" {

__attribute__((visibility("default"))) char const* type()
{
    return "vlxfixture";
}

__attribute__((visibility("default"))) char const* longname()
{
    return "Fixture plug-in device";
}

// A function rather than a data object: the tests load copies of this library side by side, and the
// address sanitizer reports one global data object defined by two loaded libraries as a clash.
__attribute__((visibility("default"))) int devConstructor()
{
    return 7;
}
}
