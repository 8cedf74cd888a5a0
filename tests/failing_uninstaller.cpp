// An uninstaller that fails, removing nothing, as one may when its files are
// held or its script aborts: the exit code NSIS's uninstallers give then.
int main() {
  return 2;
}
