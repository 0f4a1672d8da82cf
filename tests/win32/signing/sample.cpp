// A small program for the signature tests to sign; it is never run.
int main() {
    return 0;
}
