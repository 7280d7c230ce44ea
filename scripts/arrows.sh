# The arrows between the folders of src/, for the include check and the link check:
#   base <- route <- supportlib <- display, sound, panel <- core <- settings <- app
# display, sound and panel do not use each other. Sourced, not run.

# The folders a folder may use (itself included); fails for a folder not in the arrows.
allowed() {
    case "$1" in
        base) echo "base" ;;
        route) echo "base route" ;;
        supportlib) echo "base route supportlib" ;;
        display | sound | panel) echo "base route supportlib $1" ;;
        core) echo "base route supportlib display sound panel core" ;;
        settings) echo "base route supportlib display sound panel core settings" ;;
        app) echo "base route supportlib display sound panel core settings app" ;;
        *) return 1 ;;
    esac
}
ours=" base route supportlib display sound panel core settings app "
