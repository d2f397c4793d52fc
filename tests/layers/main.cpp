// Linked against one layer's whole archive and only the layers below it: a
// call that runs upward leaves an undefined reference and fails the build.
int main() { return 0; }
