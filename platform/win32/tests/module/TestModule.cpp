// A library of the tests that holds one function: the tests load a copy of it from a folder of
// their own, as a DTM library is loaded from its installation folder.
extern "C" __attribute__((visibility("default"))) int ZelkTestModuleFunction()
{
    return 42;
}
