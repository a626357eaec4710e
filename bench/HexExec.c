/* The yardstick of the terminal helper: what a plain C program adds to turn
 * its words (each "x" and the bytes in lowercase hex, file first, then argv)
 * back into a command and execute it. */
#include <stdlib.h>
#include <unistd.h>

static int Digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* Decodes the word in place; 0 when it is not one. */
static int Decode(char* word) {
    char* out = word;
    if (*word++ != 'x') {
        return 0;
    }
    while (word[0] != '\0') {
        const int high = Digit(word[0]);
        const int low = high < 0 ? -1 : Digit(word[1]);
        if (low < 0) {
            return 0;
        }
        *out++ = (char)(high * 16 + low);
        word += 2;
    }
    *out = '\0';
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        return 127;
    }
    for (int i = 1; i < argc; ++i) {
        if (!Decode(argv[i])) {
            return 127;
        }
    }
    execv(argv[1], argv + 2);
    return 127;
}
