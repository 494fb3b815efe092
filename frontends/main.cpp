// Placeholder until the command line of the engine lands.
int main() { return 0; }
