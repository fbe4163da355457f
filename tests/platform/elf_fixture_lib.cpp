// A tiny shared library for the version reader tests (its DT_SONAME is the internal name).
int qrvFixtureAnswer()
{
    return 42;
}
