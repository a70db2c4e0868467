#!/usr/bin/env bash
# The built LV2 bundle's metadata as LV2 hosts read it: lv2_validate against the installed LV2
# schemas, and the values our build settings put into the generated files (maintainer address,
# homepage, program preset names), read back through sordi with every address resolved.
# lv2_validate's errors that JUCE's generator writes whatever our settings are stay tolerated and
# are listed below with the reason; any other error fails.
# Usage: lv2_metadata_test.sh LV2_BUNDLE
set -uo pipefail

bundle=${1%/}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in lv2_validate sordi; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -f "$bundle/manifest.ttl" ] || { echo "FAIL: no manifest.ttl in $bundle" >&2; exit 1; }

# Errors of JUCE's generator, one line each: message|predicate|object ('*' matches any object).
# - The plug-in is typed only lv2:Plugin, which is no doap:Project, yet carries doap:maintainer
#   and doap:release.
# - The editor's description lists ui:noUserResize (a feature) as extension data and
#   opts:interface (extension data) as an optional feature; both lines are fixed text.
# - Parameters are written as lv2:Parameter yet marked with port properties (enumeration,
#   toggled) that apply to ports only; every choice and switch parameter gets them.
# - Each program's preset stores the program number under JUCE's own state key (<uri>:Program),
#   which no file declares or labels.
known_generator_errors='Subject not in domain <http://usefulinc.com/ns/doap#Project>|http://usefulinc.com/ns/doap#maintainer|*
Subject not in domain <http://usefulinc.com/ns/doap#Project>|http://usefulinc.com/ns/doap#release|*
Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>|http://lv2plug.in/ns/lv2core#extensionData|http://lv2plug.in/ns/extensions/ui#noUserResize
Object not in range <http://lv2plug.in/ns/lv2core#Feature>|http://lv2plug.in/ns/lv2core#optionalFeature|http://lv2plug.in/ns/ext/options#interface
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|http://lv2plug.in/ns/lv2core#portProperty|http://lv2plug.in/ns/lv2core#enumeration
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|http://lv2plug.in/ns/lv2core#portProperty|http://lv2plug.in/ns/lv2core#toggled
Use of undefined property|*:Program|0
Property <*:Program> has no label|*:Program|0'

is_known() {
    local message=$1 predicate=$2 object=$3 line known_message known_predicate known_object
    while IFS='|' read -r known_message known_predicate known_object; do
        # shellcheck disable=SC2053 # the known fields are glob patterns
        [[ $message == $known_message && $predicate == $known_predicate && $object == $known_object ]] && return 0
    done <<< "$known_generator_errors"
    return 1
}

# lv2_validate prints each error as a message line and then the subject, predicate and object on
# indented lines of their own (sometimes after a blank line).
validation=$(lv2_validate "$bundle"/*.ttl 2>&1)
summary=$(grep -E '^Found [0-9]+ errors' <<< "$validation")
[ -n "$summary" ] || fail "lv2_validate gave no summary: $validation"
errors=0
tolerated=0
message=""
fields=()
check_error() {
    [ -n "$message" ] || return 0
    errors=$((errors + 1))
    if [ ${#fields[@]} -eq 3 ] && is_known "$message" "${fields[1]}" "${fields[2]}"; then
        tolerated=$((tolerated + 1))
    else
        fail "lv2_validate: $message: ${fields[*]}"
    fi
}
while IFS= read -r line; do
    if [[ $line == error:* ]]; then
        check_error
        message=${line#error: }
        fields=()
    elif [[ -n $message && $line =~ ^[[:space:]]+([^[:space:]].*)$ && ${#fields[@]} -lt 3 ]]; then
        fields+=("${BASH_REMATCH[1]}")
    fi
done <<< "$validation"
check_error
[[ $summary == "Found $errors errors"* ]] || fail "parsed $errors errors but lv2_validate says: $summary"
echo "lv2_validate: $errors errors, $tolerated of them JUCE's generator's own (listed in this script)"

# Every file read back as triples, relative addresses resolved against the file as hosts do.
triples=""
for file in "$bundle"/*.ttl; do
    triples+=$(sordi -o ntriples "$file" "file://$(realpath "$file")" 2> /dev/null)$'\n'
done

objects_of() { grep -F "<$1>" <<< "$triples" | sed -E 's/^[^ ]+ [^ ]+ (.*) \.$/\1/'; }

mbox=$(objects_of "http://xmlns.com/foaf/0.1/mbox")
[ -n "$mbox" ] || fail "no maintainer e-mail (foaf:mbox)"
while IFS= read -r address; do
    [ -z "$address" ] || [[ $address == "<mailto:"*"@"*">" ]] || fail "maintainer e-mail is not a mailto: address: $address"
done <<< "$mbox"

homepage=$(objects_of "http://xmlns.com/foaf/0.1/homepage")
[[ $homepage == "<https://"* ]] || fail "maintainer homepage is not an https address: $homepage"

# Only the binary and the files it points to are meant to lie inside the bundle.
stray=$(grep -F "<file://" <<< "$triples" \
    | grep -v -F -e "<http://lv2plug.in/ns/lv2core#binary>" -e "<http://www.w3.org/2000/01/rdf-schema#seeAlso>")
[ -z "$stray" ] || fail "addresses that resolve to files in the bundle: $stray"

product=$(objects_of "http://usefulinc.com/ns/doap#name" | head -n 1)
[[ $product =~ ^\"[^\"]+\"$ ]] || fail "the plug-in has no name (doap:name): $product"
presets=$(grep -F "<http://lv2plug.in/ns/ext/presets#Preset>" <<< "$triples" | cut -d' ' -f1)
[ -n "$presets" ] || fail "no program preset in the manifest"
while IFS= read -r preset; do
    [ -n "$preset" ] || continue
    label=$(grep -F "$preset <http://www.w3.org/2000/01/rdf-schema#label>" <<< "$triples" | sed -E 's/^[^ ]+ [^ ]+ (.*) \.$/\1/')
    # The single program carries the product's name.
    [ "$label" = "$product" ] || fail "program preset $preset is labelled '$label', expected $product"
done <<< "$presets"

if [ "$failures" -gt 0 ]; then
    echo "lv2_metadata_test: $failures failure(s)" >&2
    exit 1
fi
echo "lv2_metadata_test: passed"
