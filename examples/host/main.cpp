// Sample host: loads the engine library and drives it.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::printf("sample host\n");
    return 0;
}
