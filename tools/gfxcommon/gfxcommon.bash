# bash completion for gfxcommon: its commands, each command's options, and the types.
_gfxcommon() {
    local cur="${COMP_WORDS[COMP_CWORD]}" command="" typed=0 i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
            --field) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; else ((typed++)); fi ;;
        esac
    done
    local types="pixel-format buffer-usage transform dataspace color-mode color-transform hdr" options="--json --json-lines --line-buffered --field --hex --format --no-config --help --version"
    case "$command" in
        decode) options="--json --json-lines --line-buffered --hex" ;;
        fields) options="--json --json-lines --line-buffered --hex" ;;
        encode) options="--json --json-lines" ;;
        annotate) options="--line-buffered --field --hex --format --no-config" ;;
        list) options="--json" ;;
        types) options="--json" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ ${COMP_WORDS[COMP_CWORD - 1]} == --field ]]; then
        COMPREPLY=()
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "decode fields encode annotate list types" -- "$cur"))
    elif [[ $typed -eq 0 && $command != annotate && $command != types ]]; then
        COMPREPLY=($(compgen -W "$types" -- "$cur"))
    elif [[ $command == decode || $command == fields || $command == annotate ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        COMPREPLY=()
    fi
}
complete -o filenames -F _gfxcommon gfxcommon
