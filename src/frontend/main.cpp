// Program entry: hands the command line to the front end.
int main() { return 0; }
