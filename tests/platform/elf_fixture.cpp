// A tiny program linked in several ways to serve as fixture ELF files for the version reader tests.
int main()
{
    return 0;
}
