#include <cstdio>
int main() { std::puts("tumblix"); return 0; }
