-- A pandoc filter for the guide's HTML pages (cmake/install.cmake): the
-- guides link to each other by their Markdown names, and the package ships
-- the pages instead; the page's title is the guide's first heading; the
-- sources' HTML comments, notes to their editors, stay out of the pages.

-- "guide.en.md" and "guide.en.md#id" become "guide.en.html" and
-- "guide.en.html#id"; addresses with a scheme are left alone.
local function PageTarget(target)
  local path, fragment = target:match("^([^:?#]+)%.md(#.*)$")
  if not path then
    path, fragment = target:match("^([^:?#]+)%.md$"), ""
  end
  if not path then return target end
  return path .. ".html" .. fragment
end

function Link(link)
  link.target = PageTarget(link.target)
  return link
end

-- A block that is one HTML comment and nothing else.
local function IsComment(raw)
  if raw.format ~= "html" then return false end
  local body = raw.text:match("^%s*<!%-%-(.*)%-%->%s*$")
  return body ~= nil and not body:find("-->", 1, true)
end

function RawBlock(raw)
  if IsComment(raw) then return {} end
  return nil
end

function Pandoc(document)
  if document.meta.pagetitle then return nil end
  for _, block in ipairs(document.blocks) do
    if block.t == "Header" and block.level == 1 then
      document.meta.pagetitle = pandoc.utils.stringify(block.content)
      return document
    end
  end
  error("the guide has no level-1 heading to title its page")
end
