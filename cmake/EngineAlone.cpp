// Linked with every object of the engine and sprite kinds and nothing of the game: the
// link fails when a unit below the game calls into it.
int main() {
  return 0;
}
